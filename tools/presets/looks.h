#pragma once
// Named looks: presets shipped with the project as looks/NAME.json, read from
// the looks folder (installed, or the source tree's; tools/presets/tool_files.h)
// and built into the tools for when there is none, so `--look paper` works
// anywhere and users can copy the file (or save a look with --save-preset) to
// make their own.
#include <string>
#include <vector>

#include "tools/presets/preset.h"

namespace kiv::presets {

struct Look {
  std::string name;    // the file's stem
  std::string text;    // the file's JSON, as shipped
  std::string origin;  // where it was read: "looks/NAME.json" for a built-in copy
};

// Every look of the looks folder, by name; the built-in copies when no folder
// with looks in it is found.
const std::vector<Look>& BuiltInLooks();

// The look called `name` (ignoring case), read as a preset whose origin is its
// file. False with `error` listing the looks for an unknown
// name.
bool LoadLook(const std::string& name, Preset* preset, std::string* error);

}  // namespace kiv::presets
