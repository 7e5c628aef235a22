#pragma once
// The documents folder of the XDG user directories ("user-dirs.dirs"), as xdg-user-dirs
// writes it: XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path, shell-quoted.
#include <optional>
#include <string>
#include <string_view>

namespace kiv::platform {

// The value of the last well-formed XDG_DOCUMENTS_DIR line of `fileText`, with a leading
// "$HOME" replaced by `home` and backslash escapes undone. Nothing when no line names one, or
// when it needs a home and `home` is empty.
std::optional<std::string> XdgDocumentsDir(std::string_view fileText, std::string_view home);

// "<folder>/KivFX/", with no doubled separator when `folder` ends with one.
std::string KivFolderUnder(std::string folder);

}  // namespace kiv::platform
