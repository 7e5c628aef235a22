/*
 * Saves a preset whole or not at all. The text is formatted first, then written to the target name
 * plus ".kiv-partial" and renamed over the target, so a failure at any step leaves the old file
 * untouched.
 */
#include "tools/preview/preset_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/presets/preset_json.h"
#include "tools/preview/preview_paths.h"

namespace kiv::preview {
bool SavePresetFile(const std::string& path, const presets::ParameterTable& table,
                    const std::vector<float>& values, const presets::RenderSettings& chosen,
                    const std::string& description, std::string* error,
                    const std::vector<presets::ParameterKeys>& keys) {
  if (path.empty() || !IsPresetPath(path)) {
    *error = "cannot save the preset as '" + path + "': presets are .json files";
    return false;
  }
  const std::string text = presets::FormatPreset(table, values, chosen, description, keys);
  const std::filesystem::path target(path);
  std::filesystem::path temporary = target;
  // For example, "warm.json" becomes "warm.json.kiv-partial" in the same folder, so the rename
  // stays within one directory.
  temporary += ".kiv-partial";
  {
    // Truncating clears any partial file left behind by an earlier failed save.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
      *error = "cannot save the preset as '" + path + "': " + std::strerror(errno);
      return false;
    }
    file << text;
    // Closing flushes the stream; checking it after the close catches write errors that only show
    // up at the flush.
    file.close();
    if (!file) {
      *error = "cannot save the preset as '" + path + "': writing failed";
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code code;
  std::filesystem::rename(temporary, target, code);
  if (code) {
    *error = "cannot save the preset as '" + path + "': " + code.message();
    // Reusing `code` here is harmless, since its message has already been copied into `error`.
    std::filesystem::remove(temporary, code);
    return false;
  }
  return true;
}

}  // namespace kiv::preview
