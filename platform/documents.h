#pragma once
// Where the effect family keeps its diagnostics files: a "KivFX" folder under the user's
// documents. Every folder answered ends with the system's path separator.
#include <optional>
#include <string>
#include <vector>

namespace kiv::platform {

// The documents folder the system names (the shell on Windows, the XDG user directories on
// Linux) followed by "KivFX" and a separator; nothing when the system names none.
std::optional<std::string> SystemKivFolder();

// The "KivFX" folders under the documents folders the environment points at, in order of
// preference: "OneDrive", "USERPROFILE" and "PUBLIC" on Windows, "HOME" on Linux. Variables
// that are unset or empty give nothing.
std::vector<std::string> EnvironmentKivFolders();

}  // namespace kiv::platform
