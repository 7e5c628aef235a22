#pragma once
// Parameter values as people give them, checked against the plug-in's table:
// a parameter by name or display name, a number for a range parameter, a label
// or an index for an option parameter. Shared by --set and the preset files.
#include <string>
#include <vector>

#include "tools/ffglhost/plugin_library.h"

namespace kiv::presets {

using ParameterTable = std::vector<host::ParameterInfo>;

// The position in `table` of the parameter whose name or display name is
// `name`: an exact match first, then one that differs only in case; -1 if none.
int FindParameter(const ParameterTable& table, const std::string& name);

struct ParameterValue {
  float value = 0.0f;
  // Set when the value is sent although the plug-in's range or labels do not
  // cover it, as a host would send it.
  std::string warning;
};

// `text` is a plain decimal number, or for option parameters a label (exact,
// then ignoring case) or an option index. False with `error` set for a label
// the parameter lacks or text that is no plain decimal number.
bool ValueFromText(const host::ParameterInfo& info, const std::string& text, ParameterValue* value,
                   std::string* error);

// A number already parsed (from JSON). False when no float holds it.
bool ValueFromNumber(const host::ParameterInfo& info, double number, ParameterValue* value,
                     std::string* error);

// How a value is written back: an option's label when the value is one of its
// indices, otherwise the number.
std::string ValueText(const host::ParameterInfo& info, float value);

// The name the host shows: the display name, or the name when there is none.
std::string DisplayNameOf(const host::ParameterInfo& info);

}  // namespace kiv::presets
