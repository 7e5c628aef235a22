/*
 * Builds range and option parameters through factories, since their constructors are private, and
 * keeps an option's value inside its label list.
 */
#include "host/ffglqs_param.h"

#include "host/ffgl_records.h"

namespace ffglqs {

std::shared_ptr<ParamRange> ParamRange::Create(std::string name, float value, Range range) {
  // make_shared cannot reach the private constructor, so the object is made with new here.
  return std::shared_ptr<ParamRange>(new ParamRange(std::move(name), value, range));
}

ParamRange::ParamRange(std::string name, float value, Range range)
    : Param(std::move(name), ffgl::kTypeStandard, value), range_(range) {}

std::shared_ptr<ParamOption> ParamOption::Create(std::string name, std::vector<std::string> labels,
                                                 std::size_t defaultIndex) {
  return std::shared_ptr<ParamOption>(
      new ParamOption(std::move(name), std::move(labels), defaultIndex));
}

// The default index is checked in the base initialiser, before `labels` is moved into labels_, so
// the size it reads is still the argument's; an index past the end stores 0.
ParamOption::ParamOption(std::string name, std::vector<std::string> labels,
                         std::size_t defaultIndex)
    : Param(std::move(name), ffgl::kTypeOption,
            defaultIndex < labels.size() ? static_cast<float>(defaultIndex) : 0.0f),
      labels_(std::move(labels)) {}

void ParamOption::SetValue(float value) {
  // The integer part (toward zero) must name a label. For v > -1 that is v < count;
  // NaN fails both comparisons.
  const bool valid = value > -1.0f && static_cast<double>(value) < static_cast<double>(labels_.size());
  // With three labels, 2.7 is stored as 2.7 and not truncated, while 3.0 and -1.0 both store 0.
  StoreRaw(valid ? value : 0.0f);
}

}  // namespace ffglqs
