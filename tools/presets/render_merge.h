#pragma once
// How the render settings of several presets combine when a command line
// names more than one: later presets override earlier ones, setting by setting.
#include "tools/presets/preset.h"

namespace kiv::presets {

// Every setting `from` has replaces the one in `into`; a frame count and a
// duration replace each other, since a render takes only one of them.
void MergeRenderSettings(const RenderSettings& from, RenderSettings* into);

}  // namespace kiv::presets
