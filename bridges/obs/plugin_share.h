#pragma once
// The FFGL plug-in as every filter instance shares it: loaded once, in OBS's graphics
// context, with the parameter table read from a first instance (display names and
// option labels need one). When it cannot run, `problem` says why, once, in OBS's log,
// and the filters pass their picture through.
#include <memory>
#include <string>
#include <vector>

#include "bridges/obs/parameter_settings.h"
#include "tools/ffglhost/plugin_library.h"

namespace kiv::obs {

struct PluginShare {
  std::unique_ptr<host::PluginLibrary> library;
  presets::ParameterTable table;
  std::vector<ParameterSetting> settings;
  std::vector<SettingGroup> groups;
  std::string problem;  // empty when the plug-in runs
};

// Loads on first use; safe from any thread (it enters OBS's graphics context itself).
const PluginShare& Plugin();
// At module unload, in the graphics context, after every filter is gone.
void ReleasePlugin();

// Where the plug-in is looked for, in order: beside this module (a build tree, or a
// user's plug-in folder), then where the Debian package installs it.
std::vector<std::string> PluginCandidates(const std::string& moduleFolder);

}  // namespace kiv::obs
