#pragma once
// "--set NAME=VALUE" against the plug-in's parameter table, and the table as text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/ffglhost/plugin_library.h"

namespace kiv::render {

struct ParameterSetting {
  std::uint32_t index = 0;
  float value = 0.0f;
  // Set when the value is sent although the plug-in's range does not cover it,
  // as a host would send it.
  std::string warning;
};

// NAME is a name or display name (exact first, then ignoring case); VALUE a
// plain decimal number, or for option parameters a label (the same way) or an
// option index. False with `error` set for an unknown parameter or label or a
// value that is not a plain decimal number.
bool ResolveAssignment(const std::string& assignment, const std::vector<host::ParameterInfo>& table,
                       ParameterSetting* setting, std::string* error);

// The table as the host sees it: index, name, display name, kind, default,
// range or labels, one line per parameter after a heading, each followed by an
// indented line on what the parameter does (when this build knows), and for a
// parameter in `moving` (by table position) an indented line with its keys.
std::string FormatParameterTable(const std::vector<host::ParameterInfo>& table,
                                 const std::map<int, std::string>& moving = {});

}  // namespace kiv::render
