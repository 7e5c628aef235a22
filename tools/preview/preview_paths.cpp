/*
 * Finds the files and folders the preview works with, starting from the running executable's
 * folder and the XDG and HOME variables, and tells preset files and built-in looks apart by path.
 * RenderProgramPath and LookPositionOf query the file system and never throw: each passes a
 * std::error_code and falls back on failure.
 */
#include "tools/preview/preview_paths.h"

#include <cctype>
#include <cstdlib>

#include "tools/presets/looks.h"
#include "tools/presets/tool_files.h"

namespace kiv::preview {

std::filesystem::path OwnFolder() {
  std::error_code code;
  // On Linux /proc/self/exe links to the running program; if it cannot be read, the current folder
  // stands in.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::filesystem::path(".") : self.parent_path();
}

std::string DefaultPluginPath() { return presets::DefaultPluginPath(); }

std::string RenderProgramPath() {
  const std::filesystem::path program = OwnFolder() / "kiv-render";
  std::error_code code;
  // Not beside us: the bare name leaves finding it to PATH.
  if (!std::filesystem::exists(program, code)) return "kiv-render";
  const std::filesystem::path relative = std::filesystem::relative(program, code);
  // Preferred only when it does not climb out of the current folder; for example, from /p the
  // program /p/build/linux/kiv-render becomes "build/linux/kiv-render", and from /p/build/linux it
  // becomes "./kiv-render", so a shell runs that file rather than searching PATH.
  if (!code && !relative.empty() && *relative.begin() != "..") {
    return relative.has_parent_path() ? relative.string() : "./" + relative.string();
  }
  return program.string();
}

bool IsPresetPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // Lower-cased so "LOOK.JSON" matches; the unsigned char cast keeps std::tolower defined for
  // bytes above 127.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".json";
}

namespace {

// `variable`'s folder when it names one (relative ones are ignored, as the XDG
// rules say), else `fallback` under the home folder; kiv's own folder in it.
std::filesystem::path UserFolder(const char* variable, const char* fallback) {
  const char* set = std::getenv(variable);
  if (set != nullptr && set[0] == '/') return std::filesystem::path(set) / "kiv";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::filesystem::path(home) / fallback / "kiv";
  // With neither variable nor HOME, a folder relative to the current one.
  return std::filesystem::path(".kiv");
}

}  // namespace

std::filesystem::path ConfigFolder() { return UserFolder("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path StateFolder() { return UserFolder("XDG_STATE_HOME", ".local/state"); }

std::filesystem::path LogPath() { return StateFolder() / "preview.log"; }

std::string DefaultPresetPath() { return (ConfigFolder() / "kiv_look.json").string(); }

int LookPositionOf(const std::string& origin) {
  const auto& looks = presets::BuiltInLooks();
  for (std::size_t i = 0; i < looks.size(); ++i) {
    // The same words, or (a path typed another way) the same file.
    std::error_code code;
    // With an error code, equivalent yields false instead of throwing when either path does not
    // exist.
    if (looks[i].origin == origin || std::filesystem::equivalent(looks[i].origin, origin, code)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace kiv::preview
