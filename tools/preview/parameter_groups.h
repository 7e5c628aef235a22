#pragma once
// How the panel sorts the plug-in's parameters into groups a VJ reads at a
// glance: the effect's own first, then look, motion, debris, subject and render.
// A plug-in that names a parameter's group (code 50) is followed; the rest come
// from a small table of the parameters this tool knows, and whatever is in
// neither belongs to the effect's own group.
#include <cstddef>
#include <string>
#include <vector>

#include "tools/presets/parameter_values.h"

namespace kiv::preview {

// The group of parameters the table does not know.
inline constexpr const char* kEffectGroup = "Effect";

struct ParameterGroup {
  std::string name;
  std::vector<std::size_t> positions;  // in the table, in its order
};

// The group one parameter goes in.
std::string GroupOf(const host::ParameterInfo& info);
// The groups of `table`, in the panel's order; none is empty.
std::vector<ParameterGroup> GroupParameters(const presets::ParameterTable& table);
// The parameter counts something: its slider moves in whole steps.
bool CountsWholeSteps(const host::ParameterInfo& info);

}  // namespace kiv::preview
