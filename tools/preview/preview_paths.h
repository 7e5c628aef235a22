#pragma once
// Files the preview finds or recognises: its neighbours in the build folder and
// what kind of file a path names.
#include <filesystem>
#include <string>

namespace kiv::preview {

// The folder of the running kiv-preview.
std::filesystem::path OwnFolder();
// The default of --plugin: the plug-in beside kiv-preview, else the installed one.
std::string DefaultPluginPath();
// kiv-render beside kiv-preview, as the user can type it from the current
// folder ("build/linux/kiv-render"), or plain "kiv-render" when it is not there.
std::string RenderProgramPath();
// A preset file: a name ending in .json, in any case.
bool IsPresetPath(const std::string& path);

}  // namespace kiv::preview
