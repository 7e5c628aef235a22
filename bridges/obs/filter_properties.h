#pragma once
// The plug-in's parameters in OBS's own terms: properties, defaults, and the values a
// filter's settings hold.
#include <obs-module.h>

#include <vector>

#include "bridges/obs/plugin_share.h"

namespace kiv::obs {

obs_properties_t* MakeProperties(const PluginShare& plugin);
void SetDefaults(const PluginShare& plugin, obs_data_t* settings);
// One value per entry of `plugin.settings`, as the plug-in takes it.
std::vector<float> ValuesOf(const PluginShare& plugin, obs_data_t* settings);

}  // namespace kiv::obs
