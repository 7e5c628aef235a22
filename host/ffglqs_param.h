#pragma once
// The parameter objects of the quick-start layer: every parameter is one float,
// either a number in its own units (range) or the index of a label (option).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ffglqs {

struct Range {
  float min = 0.0f;
  float max = 1.0f;
};

class Param {
 public:
  virtual ~Param() = default;

  const std::string& GetName() const { return name_; }
  std::uint32_t GetType() const { return type_; }
  float GetValue() const { return value_; }
  // Stores what the host sends, following the kind's value rule.
  virtual void SetValue(float value) { value_ = value; }

 protected:
  Param(std::string name, std::uint32_t type, float value)
      : name_(std::move(name)), type_(type), value_(value) {}
  void StoreRaw(float value) { value_ = value; }

 private:
  std::string name_;
  std::uint32_t type_;
  float value_;
};

// A slider: the value is stored exactly as set, never clamped to the range.
class ParamRange : public Param {
 public:
  static std::shared_ptr<ParamRange> Create(std::string name, float value, Range range);
  Range GetRange() const { return range_; }

 private:
  ParamRange(std::string name, float value, Range range);
  Range range_;
};

// A list of labels: the value is the chosen label's index.
class ParamOption : public Param {
 public:
  static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> labels,
                                             std::size_t defaultIndex);
  const std::vector<std::string>& GetLabels() const { return labels_; }
  // An index outside the labels (or −1 and below) stores 0.
  void SetValue(float value) override;

 private:
  ParamOption(std::string name, std::vector<std::string> labels, std::size_t defaultIndex);
  std::vector<std::string> labels_;
};

}  // namespace ffglqs
