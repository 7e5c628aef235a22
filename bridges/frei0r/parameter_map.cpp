/*
 * Builds the bridge's frei0r parameters from the plug-in's table and converts values both ways.
 * Doubles are a linear 0..1 position over each parameter's minimum..maximum, and option strings go
 * through the presets' text parsing. BridgeParameters fills each entry's display name, explanation
 * and frei0r type once; the conversions then read only its info.
 */
#include "bridges/frei0r/parameter_map.h"

// frei0r.h declares its functions without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include <algorithm>
#include <cmath>

#include "tools/presets/decimal_text.h"
#include "tools/presets/parameter_notes.h"
#include "tools/presets/parameter_values.h"

namespace kiv::frei0r {
namespace {

std::string Explanation(const host::ParameterInfo& info) {
  std::string text = presets::ParameterNote(info.name);
  if (info.type == ffgl::kTypeOption) {
    text += text.empty() ? "one of: " : "; one of: ";
    for (std::size_t i = 0; i < info.labels.size(); ++i) {
      text += (i > 0 ? ", " : "") + info.labels[i];
    }
  } else if (info.minimum != 0.0f || info.maximum != 1.0f) {
    text += (text.empty() ? "" : " ") + std::string("(0 .. 1 covers ") +
            presets::FormatFloat(info.minimum) + " .. " + presets::FormatFloat(info.maximum) + ")";
  }
  return text;
}

}  // namespace

std::string DisplayName(const std::string& name) {
  std::string shown = name;
  std::replace(shown.begin(), shown.end(), '_', ' ');
  return shown;
}

std::vector<BridgeParameter> BridgeParameters(const std::vector<host::ParameterInfo>& table) {
  std::vector<BridgeParameter> parameters;
  for (const host::ParameterInfo& info : table) {
    // Text, file and other types are skipped, so a position in the result need not equal the
    // plug-in's parameter index.
    if (info.type != ffgl::kTypeStandard && info.type != ffgl::kTypeOption) continue;
    BridgeParameter parameter;
    parameter.info = info;
    parameter.name = DisplayName(info.name);
    parameter.explanation = Explanation(info);
    parameter.type = info.type == ffgl::kTypeOption ? F0R_PARAM_STRING : F0R_PARAM_DOUBLE;
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

std::optional<float> ValueFromDouble(const BridgeParameter& parameter, double value) {
  if (std::isnan(value)) return std::nullopt;
  const double t = std::clamp(value, 0.0, 1.0);
  const double minimum = parameter.info.minimum, maximum = parameter.info.maximum;
  // The ends are sent exactly, whatever rounding the sum would give.
  if (t == 0.0) return parameter.info.minimum;
  if (t == 1.0) return parameter.info.maximum;
  // Between the ends the value is laid linearly: minimum 2, maximum 10 and t 0.25 give 4. The
  // clamp keeps the sum inside the range.
  return static_cast<float>(std::clamp(minimum + t * (maximum - minimum), minimum, maximum));
}

double DoubleFromValue(const BridgeParameter& parameter, float value) {
  const double span = static_cast<double>(parameter.info.maximum) - parameter.info.minimum;
  // A zero or reversed range has no position to report, so it reads as 0.
  if (span <= 0.0) return 0.0;
  // The inverse of ValueFromDouble: 4 in 2 .. 10 gives 0.25, and values outside the range are held
  // at 0 or 1.
  return std::clamp((value - static_cast<double>(parameter.info.minimum)) / span, 0.0, 1.0);
}

std::optional<float> ValueFromText(const BridgeParameter& parameter, const char* text) {
  if (text == nullptr) return std::nullopt;
  presets::ParameterValue value;
  std::string error;
  // A warning means an index outside the labels, which the plug-in must not see.
  if (!presets::ValueFromText(parameter.info, text, &value, &error) || !value.warning.empty()) {
    return std::nullopt;
  }
  return value.value;
}

std::string TextFromValue(const BridgeParameter& parameter, float value) {
  return presets::ValueText(parameter.info, value);
}

}  // namespace kiv::frei0r
