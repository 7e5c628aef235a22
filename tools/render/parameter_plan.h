#pragma once
// The parameter values of a render: the plug-in's defaults, then the looks and
// presets in command-line order, then every --set, and --draft's render scale
// on top.
#include <string>
#include <vector>

#include "tools/presets/parameter_values.h"
#include "tools/render/cli_options.h"
#include "tools/render/failure.h"

namespace kiv::render {

struct ParameterPlan {
  std::vector<float> values;  // by table position: what the render sends
  std::vector<float> saved;   // the same without --draft's change, for --save-preset
  std::vector<std::string> warnings;
};

// False with `failure` (exit code 2) for an unknown parameter or label or a bad
// value in a preset or a --set.
bool PlanParameters(const RenderOptions& options, const presets::ParameterTable& table,
                    ParameterPlan* plan, Failure* failure);

// The "Render_Scale" label --draft selects.
inline constexpr const char* kDraftRenderScale = "50%";

}  // namespace kiv::render
