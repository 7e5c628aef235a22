#pragma once
// A small parameter table for the preset library's tests: a whole-number range,
// a plain range and an option parameter, as the plug-in declares them.
#include "tools/presets/parameter_values.h"

namespace kiv::test {

inline presets::ParameterTable PresetTestTable() {
  presets::ParameterTable table(3);
  table[0] = {0, "Strips", "Strips", ffgl::kTypeStandard, 4.0f, 1.0f, 10.0f, {}, {}};
  table[1] = {1, "Motion_Sens", "Motion Sens", ffgl::kTypeStandard, 0.6f, 0.0f, 1.0f, {}, {}};
  table[2] = {2,    "Material", "Material", ffgl::kTypeOption,
              0.0f, 0.0f,       1.0f,       {"None", "Auto", "Leaf Paper"}, {}};
  return table;
}

}  // namespace kiv::test
