#pragma once
// "Save preset": the panel's values and the render settings chosen, written as
// a preset file that kiv-render --preset and kiv-preview --preset read.
#include <string>
#include <vector>

#include "tools/presets/parameter_values.h"
#include "tools/presets/preset.h"

namespace kiv::preview {

// Writes the file whole or not at all (a temporary file renamed over it), so a
// failed save never leaves half a preset where a good one was. False with
// `error` for a path that is no .json file or cannot be written.
// `keys` are written as the preset's "keys" section.
bool SavePresetFile(const std::string& path, const presets::ParameterTable& table,
                    const std::vector<float>& values, const presets::RenderSettings& chosen,
                    const std::string& description, std::string* error,
                    const std::vector<presets::ParameterKeys>& keys = {});

}  // namespace kiv::preview
