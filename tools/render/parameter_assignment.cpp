/*
 * Parses --set assignments against the plug-in's parameter table and formats that table as aligned
 * text with optional note and key lines.
 */
#include "tools/render/parameter_assignment.h"

#include <algorithm>

#include "tools/presets/decimal_text.h"
#include "tools/presets/parameter_notes.h"
#include "tools/presets/parameter_values.h"

namespace kiv::render {
namespace {

// Strips spaces and tabs only; blank text gives an empty string.
std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

bool ResolveAssignment(const std::string& assignment, const std::vector<host::ParameterInfo>& table,
                       ParameterSetting* setting, std::string* error) {
  // Splits at the first '=', so "a=b=c" gives name "a" and value "b=c".
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos) {
    *error = "bad --set '" + assignment + "': use NAME=VALUE";
    return false;
  }
  const std::string name = Trim(assignment.substr(0, equals));
  const int found = presets::FindParameter(table, name);
  if (found < 0) {
    *error = "unknown parameter '" + name + "' (--list-params shows them all)";
    return false;
  }
  const host::ParameterInfo& info = table[static_cast<std::size_t>(found)];
  presets::ParameterValue value;
  if (!presets::ValueFromText(info, Trim(assignment.substr(equals + 1)), &value, error)) {
    return false;
  }
  *setting = ParameterSetting{info.index, value.value, value.warning};
  return true;
}

std::string FormatParameterTable(const std::vector<host::ParameterInfo>& table,
                                 const std::map<int, std::string>& moving) {
  // Six cells per row: the first five are padded to column width and the sixth is left free.
  struct Row {
    std::string cells[6];
    std::string note;
    std::string keys;
  };
  std::vector<Row> rows;
  rows.push_back({{"#", "Name", "Display name", "Kind", "Default", "Range or labels"}, {}, {}});
  for (const host::ParameterInfo& info : table) {
    Row row{{std::to_string(info.index), info.name, presets::DisplayNameOf(info), "", "", ""},
            presets::ParameterNote(info.name),
            {}};
    if (info.type == ffgl::kTypeOption) {
      std::string labels;
      for (std::size_t i = 0; i < info.labels.size(); ++i) {
        // For example, labels "Off" and "On" read "0: Off, 1: On".
        labels += (i > 0 ? ", " : "") + std::to_string(i) + ": " + info.labels[i];
      }
      row.cells[3] = "option";
      row.cells[4] = presets::ValueText(info, info.defaultValue);
      row.cells[5] = labels;
    } else {
      // Types other than option and standard show their raw type number.
      row.cells[3] =
          info.type == ffgl::kTypeStandard ? "range" : "type " + std::to_string(info.type);
      row.cells[4] = presets::FormatFloat(info.defaultValue);
      row.cells[5] =
          presets::FormatFloat(info.minimum) + " .. " + presets::FormatFloat(info.maximum);
    }
    // Row 0 is the heading, so before this push rows.size() - 1 equals the parameter's table
    // position. The first parameter looks up key 0.
    const auto keys = moving.find(static_cast<int>(rows.size() - 1));
    if (keys != moving.end()) row.keys = "animated: " + keys->second;
    rows.push_back(std::move(row));
  }
  std::size_t widths[5] = {};
  for (const Row& row : rows) {
    for (int c = 0; c < 5; ++c) widths[c] = std::max(widths[c], row.cells[c].size());
  }
  std::string text;
  for (const Row& row : rows) {
    std::string line;
    for (int c = 0; c < 5; ++c) {
      line += row.cells[c];
      // Each padded cell is followed by two spaces past the widest cell in its column, the heading
      // included.
      line.append(widths[c] + 2 - row.cells[c].size(), ' ');
    }
    text += line + row.cells[5] + "\n";
    // Under the name, so the table's own lines stay one per parameter.
    if (!row.note.empty()) text += std::string(widths[0] + 2, ' ') + row.note + "\n";
    if (!row.keys.empty()) text += std::string(widths[0] + 2, ' ') + row.keys + "\n";
  }
  return text;
}

}  // namespace kiv::render
