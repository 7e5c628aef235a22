/*
 * Finds the plug-in and the looks folder relative to the folder of the running program, which is
 * read from /proc/self/exe. Each lookup prefers one place and falls back to another. Existence is
 * tested with the error_code overloads, so a missing or unreadable path counts as absent instead
 * of throwing.
 */
#include "tools/presets/tool_files.h"

namespace kiv::presets {
namespace {

constexpr const char* kPluginFile = "Kiv_Sorvaneth.so";

bool IsFile(const std::filesystem::path& path) {
  std::error_code code;
  return std::filesystem::is_regular_file(path, code);
}

bool IsFolder(const std::filesystem::path& path) {
  std::error_code code;
  return std::filesystem::is_directory(path, code);
}

}  // namespace

std::filesystem::path ProgramFolder() {
  std::error_code code;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", code);
  // Any failure to read the link falls back to the current working folder.
  return code ? std::filesystem::path(".") : self.parent_path();
}

std::filesystem::path DefaultPluginPath(const std::filesystem::path& programFolder) {
  const std::filesystem::path beside = programFolder / kPluginFile;
  if (IsFile(beside)) return beside;
  const std::filesystem::path installed =
      (programFolder / KIV_INSTALLED_PLUGIN_DIR / kPluginFile).lexically_normal();
  return IsFile(installed) ? installed : beside;
}

std::string DefaultPluginPath() { return DefaultPluginPath(ProgramFolder()).string(); }

std::filesystem::path LooksFolder(const std::filesystem::path& programFolder,
                                  const std::filesystem::path& sourceLooks) {
  const std::filesystem::path installed =
      (programFolder / KIV_INSTALLED_LOOKS_DIR).lexically_normal();
  if (IsFolder(installed)) return installed;
  // An empty sourceLooks is skipped, so only the installed folder is tried.
  if (!sourceLooks.empty() && IsFolder(sourceLooks)) return sourceLooks;
  return {};
}

std::filesystem::path LooksFolder() { return LooksFolder(ProgramFolder(), KIV_SOURCE_LOOKS_DIR); }

}  // namespace kiv::presets
