#pragma once
// Where the tools find what they need besides themselves: the plug-in and the
// looks folder. Run from a build tree they are beside the program (the looks in
// the source tree); installed, under the program's prefix, as the Debian package
// lays them out (bin/ beside lib/<multiarch>/kiv/ and share/kiv/looks/).
#include <filesystem>
#include <string>

namespace kiv::presets {

// The folder of the running program ("." when /proc cannot tell).
std::filesystem::path ProgramFolder();

// The plug-in a tool in `programFolder` loads when no --plugin is given: the one
// beside it, else the installed one under its prefix; when neither is there, the
// one beside it (so the error names where a build puts it).
std::filesystem::path DefaultPluginPath(const std::filesystem::path& programFolder);
std::string DefaultPluginPath();

// The folder the looks are read from: the installed share/kiv/looks under the
// program's prefix, else `sourceLooks` (the source tree's looks/ this build
// came from); empty when neither is a folder.
std::filesystem::path LooksFolder(const std::filesystem::path& programFolder,
                                  const std::filesystem::path& sourceLooks);
std::filesystem::path LooksFolder();

}  // namespace kiv::presets
