#pragma once
// The parameter values of a render: the plug-in's defaults, then the looks and
// presets in command-line order, then every --set, and --draft's render scale
// on top.
#include <string>
#include <vector>

#include "tools/presets/keyframes.h"
#include "tools/presets/parameter_values.h"
#include "tools/render/cli_options.h"
#include "tools/render/failure.h"

namespace kiv::render {

struct ParameterPlan {
  std::vector<float> values;  // by table position: what the render sends
  std::vector<float> saved;   // the same without --draft's change, for --save-preset
  // The parameters that move, in table order: their keys as played, and as
  // written for --save-preset.
  std::vector<presets::Track> tracks;
  std::vector<presets::ParameterKeys> keys;
  std::vector<std::string> warnings;
};

// False with `failure` (exit code 2) for an unknown parameter or label or a bad
// value in a preset or a --set, or bad keys. Keys follow the same order as
// values: a later preset's keys or value for a parameter replace an earlier
// one's, --set and --key replace the presets'. A parameter given twice on one
// level (two --set, two --key, one of each, or keys twice in one preset) is
// refused: the command line or the file contradicts itself.
bool PlanParameters(const RenderOptions& options, const presets::ParameterTable& table,
                    ParameterPlan* plan, Failure* failure);

// The "Render_Scale" label --draft selects.
inline constexpr const char* kDraftRenderScale = "50%";

}  // namespace kiv::render
