#pragma once
// The kiv-render command line that renders with given parameter values and
// render settings, for tools that tune a look and hand it over to a render.
#include <string>
#include <vector>

#include "tools/presets/parameter_values.h"
#include "tools/presets/preset.h"

namespace kiv::presets {

// Options only (no program, input or output): one --set for every parameter
// whose value differs from its default, by name (options by label), a --key for
// every parameter `keys` move (instead of its --set), then the render settings
// that are set.
std::vector<std::string> RenderArguments(const ParameterTable& table,
                                         const std::vector<float>& values,
                                         const RenderSettings& render,
                                         const std::vector<ParameterKeys>& keys = {});

// The arguments joined for a POSIX shell, each quoted where it needs to be:
// --set 'Material=Leaf Paper'.
std::string ShellCommand(const std::vector<std::string>& arguments);

}  // namespace kiv::presets
