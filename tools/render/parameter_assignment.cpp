#include "tools/render/parameter_assignment.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kiv::render {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

bool ParseFloat(const std::string& text, float* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(parsed) || std::fabs(parsed) > 3.0e38) return false;
  *value = static_cast<float>(parsed);
  return true;
}

// Exact match first, then one that differs only in case.
template <typename Candidates, typename Key>
int FindByText(const Candidates& candidates, const std::string& text, Key key) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (const std::string* option : key(candidates[i])) {
      if (*option == text) return static_cast<int>(i);
    }
  }
  const std::string lower = Lower(text);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    for (const std::string* option : key(candidates[i])) {
      if (Lower(*option) == lower) return static_cast<int>(i);
    }
  }
  return -1;
}

std::string JoinLabels(const std::vector<std::string>& labels, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) text += separator;
    text += labels[i];
  }
  return text;
}

std::string DisplayOf(const host::ParameterInfo& info) {
  return info.displayName.empty() ? info.name : info.displayName;
}

}  // namespace

bool ResolveAssignment(const std::string& assignment, const std::vector<host::ParameterInfo>& table,
                       ParameterSetting* setting, std::string* error) {
  const std::size_t equals = assignment.find('=');
  if (equals == std::string::npos) {
    *error = "bad --set '" + assignment + "': use NAME=VALUE";
    return false;
  }
  const std::string name = Trim(assignment.substr(0, equals));
  const std::string valueText = Trim(assignment.substr(equals + 1));
  const int found = FindByText(table, name, [](const host::ParameterInfo& info) {
    return std::vector<const std::string*>{&info.name, &info.displayName};
  });
  if (found < 0) {
    *error = "unknown parameter '" + name + "' (--list-params shows them all)";
    return false;
  }
  const host::ParameterInfo& info = table[static_cast<std::size_t>(found)];
  ParameterSetting result;
  result.index = info.index;

  if (info.type == ffgl::kTypeOption) {
    const int label = FindByText(info.labels, valueText, [](const std::string& text) {
      return std::vector<const std::string*>{&text};
    });
    if (label >= 0) {
      result.value = static_cast<float>(label);
    } else if (ParseFloat(valueText, &result.value)) {
      const float count = static_cast<float>(info.labels.size());
      if (!(result.value >= 0.0f && result.value < count &&
            result.value == std::floor(result.value))) {
        result.warning = DisplayOf(info) + " = " + valueText + " is not an option index 0 .. " +
                         Number(count - 1.0f) + "; sent as is";
      }
    } else {
      *error = "unknown label '" + valueText + "' for " + DisplayOf(info) +
               "; its labels are: " + JoinLabels(info.labels, ", ");
      return false;
    }
  } else if (info.type == ffgl::kTypeStandard) {
    if (!ParseFloat(valueText, &result.value)) {
      *error = "bad value '" + valueText + "' for " + DisplayOf(info) + ": give a number from " +
               Number(info.minimum) + " to " + Number(info.maximum);
      return false;
    }
    if (result.value < info.minimum || result.value > info.maximum) {
      result.warning = DisplayOf(info) + " = " + Number(result.value) + " is outside its range " +
                       Number(info.minimum) + " .. " + Number(info.maximum) + "; sent as is";
    }
  } else {
    *error = "parameter " + DisplayOf(info) + " has type " + std::to_string(info.type) +
             ", which kiv-render cannot set";
    return false;
  }
  *setting = result;
  return true;
}

std::string FormatParameterTable(const std::vector<host::ParameterInfo>& table) {
  struct Row {
    std::string cells[6];
  };
  std::vector<Row> rows;
  rows.push_back({{"#", "Name", "Display name", "Kind", "Default", "Range or labels"}});
  for (const host::ParameterInfo& info : table) {
    Row row{{std::to_string(info.index), info.name, DisplayOf(info), "", "", ""}};
    if (info.type == ffgl::kTypeOption) {
      std::vector<std::string> numbered;
      for (std::size_t i = 0; i < info.labels.size(); ++i) {
        numbered.push_back(std::to_string(i) + ": " + info.labels[i]);
      }
      const auto chosen = static_cast<std::size_t>(info.defaultValue);
      row.cells[3] = "option";
      row.cells[4] = chosen < info.labels.size() ? info.labels[chosen] : Number(info.defaultValue);
      row.cells[5] = JoinLabels(numbered, ", ");
    } else {
      row.cells[3] =
          info.type == ffgl::kTypeStandard ? "range" : "type " + std::to_string(info.type);
      row.cells[4] = Number(info.defaultValue);
      row.cells[5] = Number(info.minimum) + " .. " + Number(info.maximum);
    }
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
      line.append(widths[c] + 2 - row.cells[c].size(), ' ');
    }
    line += row.cells[5];
    text += line + "\n";
  }
  return text;
}

}  // namespace kiv::render
