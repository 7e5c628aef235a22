/*
 * Turns parameter values, given as text or as numbers already parsed, into the float that is sent
 * to a plug-in parameter, and turns them back into text. FindParameter and the label lookup in
 * ValueFromText share FindByText's two passes, exact and then ignoring case. ValueFromText tries
 * an option label first, then a plain decimal, and hands the number to ValueFromNumber. That
 * rejects only parameter types other than standard and option, and numbers no float holds; a value
 * outside the range, or an option value that is no index, is kept and carries a warning. ValueText
 * reverses the label case.
 */
#include "tools/presets/parameter_values.h"

#include <cctype>
#include <cfloat>
#include <cmath>

#include "tools/presets/decimal_text.h"

namespace kiv::presets {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Exact match first, then one that differs only in case.
template <typename Candidates, typename Texts>
int FindByText(const Candidates& candidates, const std::string& text, Texts textsOf) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (const std::string* candidate : textsOf(candidates[i])) {
      if (*candidate == text) return static_cast<int>(i);
    }
  }
  const std::string lower = Lower(text);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (const std::string* candidate : textsOf(candidates[i])) {
      if (Lower(*candidate) == lower) return static_cast<int>(i);
    }
  }
  return -1;
}

std::string JoinLabels(const std::vector<std::string>& labels) {
  std::string text;
  // Example: {"None", "Sparks"} gives "None, Sparks"; no labels give an empty string.
  for (std::size_t i = 0; i < labels.size(); ++i) text += (i > 0 ? ", " : "") + labels[i];
  return text;
}

// Only whole numbers from 0 to the label count less one pass: with three labels 2.0 does, while
// 2.5, 3.0 and -1.0 do not.
bool IsOptionIndex(const host::ParameterInfo& info, float value) {
  return value >= 0.0f && value < static_cast<float>(info.labels.size()) &&
         value == std::floor(value);
}

}  // namespace

int FindParameter(const ParameterTable& table, const std::string& name) {
  return FindByText(table, name, [](const host::ParameterInfo& info) {
    return std::vector<const std::string*>{&info.name, &info.displayName};
  });
}

std::string DisplayNameOf(const host::ParameterInfo& info) {
  return info.displayName.empty() ? info.name : info.displayName;
}

bool ValueFromNumber(const host::ParameterInfo& info, double number, ParameterValue* value,
                     std::string* error) {
  if (info.type != ffgl::kTypeStandard && info.type != ffgl::kTypeOption) {
    *error = "parameter " + DisplayNameOf(info) + " has type " + std::to_string(info.type) +
             ", which cannot be set here";
    return false;
  }
  // Checked before the cast, since converting a finite double beyond the float range to float is
  // undefined; 1e39 is refused here, while 3.4e38 passes.
  if (!std::isfinite(number) || std::fabs(number) > FLT_MAX) {
    *error = "the value for " + DisplayNameOf(info) + " is too large";
    return false;
  }
  ParameterValue result;
  result.value = static_cast<float>(number);
  if (info.type == ffgl::kTypeOption) {
    // A bad index or an out-of-range number still returns true: a 0 .. 1 parameter given 1.5 is
    // sent as 1.5 with the warning attached.
    if (!IsOptionIndex(info, result.value)) {
      result.warning = DisplayNameOf(info) + " = " + FormatFloat(result.value) +
                       " is not an option index 0 .. " +
                       std::to_string(static_cast<long long>(info.labels.size()) - 1) +
                       "; sent as is";
    }
  } else if (result.value < info.minimum || result.value > info.maximum) {
    result.warning = DisplayNameOf(info) + " = " + FormatFloat(result.value) +
                     " is outside its range " + FormatFloat(info.minimum) + " .. " +
                     FormatFloat(info.maximum) + "; sent as is";
  }
  *value = std::move(result);
  return true;
}

bool ValueFromText(const host::ParameterInfo& info, const std::string& text, ParameterValue* value,
                   std::string* error) {
  if (info.type == ffgl::kTypeOption) {
    // Labels come before numbers, so text that matches a label always selects that label's
    // position, even when the text is itself a number.
    const int label = FindByText(info.labels, text, [](const std::string& candidate) {
      return std::vector<const std::string*>{&candidate};
    });
    if (label >= 0) {
      *value = ParameterValue{static_cast<float>(label), {}};
      return true;
    }
  }
  double number = 0.0;
  // Reached for any standard parameter, and for an option whose labels do not match; an option
  // given "1" goes on as index 1 through ValueFromNumber.
  if (!ParsePlainDecimal(text, &number)) {
    if (info.type == ffgl::kTypeOption) {
      *error = "unknown label '" + text + "' for " + DisplayNameOf(info) +
               "; its labels are: " + JoinLabels(info.labels);
    } else {
      *error = "bad value '" + text + "' for " + DisplayNameOf(info) +
               ": give a plain decimal number from " + FormatFloat(info.minimum) + " to " +
               FormatFloat(info.maximum);
    }
    return false;
  }
  return ValueFromNumber(info, number, value, error);
}

std::string ValueText(const host::ParameterInfo& info, float value) {
  // A value that is no index, such as 1.5 on an option, is written as its number, so reading it
  // back gives the same float and the same warning.
  if (info.type == ffgl::kTypeOption && IsOptionIndex(info, value)) {
    return info.labels[static_cast<std::size_t>(value)];
  }
  return FormatFloat(value);
}

}  // namespace kiv::presets
