#pragma once
// One line per parameter on what it does to the picture, for --list-params and
// for tooltips in tools that show the parameters.
#include <string>

namespace kiv::presets {

// The note for the parameter named `name` (its name as created, with
// underscores); empty for a parameter this build does not know.
std::string ParameterNote(const std::string& name);

}  // namespace kiv::presets
