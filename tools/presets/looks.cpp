/*
 * Gathers the named looks once and serves them by name. BuiltInLooks fills a function-local static
 * on its first call: the looks folder's NAME.json files when that folder gives any, otherwise the
 * copies built in from the generated table, sorted by name either way. LoadLook scans that sorted
 * list without regard to case and hands the match's text and origin to ParsePreset, so a look is
 * read exactly as a preset file is.
 */
#include "tools/presets/looks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "generated/looks/looks_table.h"
#include "tools/presets/preset_json.h"
#include "tools/presets/tool_files.h"

namespace kiv::presets {
namespace {

// The unsigned char cast keeps std::tolower defined for bytes above 127; only single bytes are
// folded.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The NAME.json files of `folder`; a file that cannot be read is kept with
// empty text, so choosing it reports the file.
std::vector<Look> LooksIn(const std::filesystem::path& folder) {
  std::vector<Look> list;
  std::error_code code;
  // With the error_code overloads a folder that is missing or cannot be listed ends the loop
  // without throwing and gives an empty list, which BuiltInLooks then replaces with the built-in
  // copies.
  for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".json" || !entry.is_regular_file(code)) continue;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    list.push_back({path.stem().string(), text.str(), path.string()});
  }
  return list;
}

std::vector<Look> EmbeddedLooks() {
  std::vector<Look> list;
  for (const EmbeddedLook& embedded : kEmbeddedLooks) {
    const std::string name(embedded.name);
    list.push_back({name, std::string(embedded.text), "looks/" + name + ".json"});
  }
  return list;
}

}  // namespace

const std::vector<Look>& BuiltInLooks() {
  // Built on the first call and kept for the program's life; C++11 makes the initialisation of a
  // function-local static thread-safe.
  static const std::vector<Look> looks = [] {
    const std::filesystem::path folder = LooksFolder();
    std::vector<Look> list = folder.empty() ? std::vector<Look>() : LooksIn(folder);
    // A folder that exists but holds no .json files falls back to the built-in copies as well.
    if (list.empty()) list = EmbeddedLooks();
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
      return ParsePreset(look.text, look.origin, preset, error);
    }
    // Names collect only until a match returns, so the list in the message is whole exactly when
    // no look matched, and already sorted.
    names += (names.empty() ? "" : ", ") + look.name;
  }
  *error =
      "unknown look '" + name + "'; the looks are: " + names + " (--list-looks describes them)";
  return false;
}

}  // namespace kiv::presets
