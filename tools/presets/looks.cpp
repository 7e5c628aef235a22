#include "tools/presets/looks.h"

#include <algorithm>
#include <cctype>

#include "generated/looks/looks_table.h"
#include "tools/presets/preset_json.h"

namespace kiv::presets {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

const std::vector<Look>& BuiltInLooks() {
  static const std::vector<Look> looks = [] {
    std::vector<Look> list;
    for (const EmbeddedLook& embedded : kEmbeddedLooks) {
      list.push_back({std::string(embedded.name), std::string(embedded.text)});
    }
    std::sort(list.begin(), list.end(),
              [](const Look& a, const Look& b) { return a.name < b.name; });
    return list;
  }();
  return looks;
}

bool LoadLook(const std::string& name, Preset* preset, std::string* error) {
  std::string names;
  for (const Look& look : BuiltInLooks()) {
    if (Lower(look.name) == Lower(name)) {
      return ParsePreset(look.text, "looks/" + look.name + ".json", preset, error);
    }
    names += (names.empty() ? "" : ", ") + look.name;
  }
  *error =
      "unknown look '" + name + "'; the looks are: " + names + " (--list-looks describes them)";
  return false;
}

}  // namespace kiv::presets
