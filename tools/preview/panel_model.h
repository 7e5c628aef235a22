#pragma once
// The parameter panel without its drawing: one widget per parameter of the
// plug-in's table, the values the user has chosen, and which of them still
// have to reach the plug-in. The ImGui view only shows these widgets and calls
// Set and Reset; everything it does to the values happens here.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/presets/parameter_values.h"
#include "tools/presets/preset.h"
#include "tools/preview/parameter_groups.h"

namespace kiv::preview {

enum class WidgetKind {
  kSlider,      // a range parameter (FFGL type 10): its own units, minimum to maximum
  kCombo,       // an option parameter (type 11): one entry per label, the value its index
  kUnsupported  // any other type: shown, not editable
};

struct ParameterWidget {
  WidgetKind kind = WidgetKind::kUnsupported;
  std::uint32_t index = 0;  // the plug-in's parameter index
  std::string name;         // as created, with underscores; what presets and --set use
  std::string label;        // the display name
  std::string note;         // what it does to the picture, for a tooltip; may be empty
  std::uint32_t type = 0;
  float minimum = 0.0f;  // sliders
  float maximum = 1.0f;
  float defaultValue = 0.0f;
  std::vector<std::string> labels;  // combos
  std::string group;                // the panel group it is shown in
  bool wholeSteps = false;          // a count: the slider moves by 1
};

// Where values go: the plug-in instance, through code 8 (set parameter).
class ParameterSink {
 public:
  virtual ~ParameterSink() = default;
  virtual void SendParameter(std::uint32_t index, float value) = 0;
};

class PanelModel {
 public:
  // Every value starts at its default, which a new instance already holds.
  explicit PanelModel(presets::ParameterTable table);

  const presets::ParameterTable& Table() const { return table_; }
  const std::vector<ParameterWidget>& Widgets() const { return widgets_; }
  // The widgets' positions in the panel's groups, in the panel's order.
  const std::vector<ParameterGroup>& Groups() const { return groups_; }
  // By table position, as the plug-in last received (or will receive) them.
  const std::vector<float>& Values() const { return values_; }
  float Value(std::size_t position) const { return values_.at(position); }

  // A slider moved or a combo entry chosen. The value is kept as given (a
  // host sends values outside a range unchanged) and queued for the plug-in.
  void Set(std::size_t position, float value);
  // A slider dragged to `value`: a count moves in whole steps (4.4 strips is 4).
  void Drag(std::size_t position, float value);
  // A combo entry chosen: the option's value, its index, as hosts send it.
  void Choose(std::size_t position, std::size_t option);
  void Reset(std::size_t position);
  void ResetAll();
  // Values by table position, for example from a preset; queues those that differ.
  void SetAll(const std::vector<float>& values);
  bool IsDefault(std::size_t position) const;
  // The keys a preset moves a parameter by ("0:0, 2:1"), which kiv-render plays
  // and the panel marks; empty for a parameter that holds its value.
  void SetKeys(std::size_t position, std::string keys);
  const std::string& Keys(std::size_t position) const { return keys_.at(position); }
  void ClearKeys();
  // The combo entry a value selects: its index, or -1 when the value is no
  // option index of the parameter.
  int OptionIndex(std::size_t position) const;

  // Sends every queued value, in index order, and clears the queue. True when
  // anything was sent, so the caller knows the picture changed.
  bool SendChanges(ParameterSink& sink);
  bool HasChanges() const;
  // Queues every value again: a new instance starts from the defaults.
  void QueueAll();

 private:
  presets::ParameterTable table_;
  std::vector<ParameterWidget> widgets_;
  std::vector<ParameterGroup> groups_;
  std::vector<float> values_;
  std::vector<bool> queued_;
  std::vector<std::string> keys_;
};

// Widgets for `table`, in its order.
std::vector<ParameterWidget> WidgetsFor(const presets::ParameterTable& table);

}  // namespace kiv::preview
