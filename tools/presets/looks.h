#pragma once
// Named looks: presets shipped with the project as looks/NAME.json and built
// into the tools, so `--look paper` works anywhere and users can copy the file
// (or save a look with --save-preset) to make their own.
#include <string>
#include <vector>

#include "tools/presets/preset.h"

namespace kiv::presets {

struct Look {
  std::string name;  // the file's stem
  std::string text;  // the file's JSON, as shipped
};

// Every built-in look, by name.
const std::vector<Look>& BuiltInLooks();

// The look called `name` (ignoring case), read as a preset whose origin is its
// file in the source tree. False with `error` listing the looks for an unknown
// name.
bool LoadLook(const std::string& name, Preset* preset, std::string* error);

}  // namespace kiv::presets
