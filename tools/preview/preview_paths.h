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
// The user's own folder for kiv: $XDG_CONFIG_HOME/kiv, else $HOME/.config/kiv
// (made when something is first saved there).
std::filesystem::path ConfigFolder();
// The user's folder for what kiv-preview leaves behind (its log):
// $XDG_STATE_HOME/kiv, else $HOME/.local/state/kiv (made when first written).
std::filesystem::path StateFolder();
// The log of the last run: FFmpeg's own lines and the preview's messages.
std::filesystem::path LogPath();
// Where "Save preset" writes unless told otherwise: a writable place of the
// user's, never the project's looks/.
std::string DefaultPresetPath();
// The look whose origin a preset has, or whose file a path names (the looks
// folder's paper.json is the look paper): its position in the looks, or -1 for
// any other preset.
int LookPositionOf(const std::string& origin);

}  // namespace kiv::preview
