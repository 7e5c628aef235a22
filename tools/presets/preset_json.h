#pragma once
// Preset files as JSON:
//
//   {
//     "description": "torn grey paper over the subject",
//     "parameters": {"Strips": 6, "Material": "Leaf Paper", "Mono": 1},
//     "keys": {"Debris": "0:0:smooth, 2:1", "Strips": "0b:4:hold, 4b:8"},
//     "render": {"size": "1280x720", "fps": "30", "bpm": 120, "background": "#000000"}
//   }
//
// Parameters go by name or display name, option parameters by label (or index).
// Every error names the origin, the line and the reason: "look.json:4: ...".
#include <string>
#include <vector>

#include "tools/presets/parameter_values.h"
#include "tools/presets/preset.h"

namespace kiv::presets {

// Reads preset text. `origin` names it in messages. False with `error` set for
// bad JSON, an unknown key, a value of the wrong kind or a render setting out
// of bounds; parameter names and values are checked by ResolvePreset.
bool ParsePreset(const std::string& text, const std::string& origin, Preset* preset,
                 std::string* error);

// ParsePreset on a file's contents, with the path as the origin.
bool ReadPresetFile(const std::string& path, Preset* preset, std::string* error);

// Where a JSON syntax error lies in `text` and why, from the byte count and the
// message of nlohmann's parse error (the message without its own place).
struct JsonSyntaxError {
  int line = 1;
  int column = 1;
  std::string reason;
};
JsonSyntaxError LocateJsonError(const std::string& text, std::size_t byte, const std::string& what);

struct ResolvedParameter {
  std::uint32_t index = 0;  // the plug-in's parameter index
  float value = 0.0f;
};

// The preset's parameters against a plug-in's table, in file order. Out-of-range
// values are kept and warned about ("look.json:3: Strips = 12 is outside ...").
bool ResolvePreset(const Preset& preset, const ParameterTable& table,
                   std::vector<ResolvedParameter>* values, std::vector<std::string>* warnings,
                   std::string* error);

// A preset holding every parameter of `table` at `values` (by table position;
// options by label), the keys of the parameters that move, and the render
// settings that are set, as JSON text.
std::string FormatPreset(const ParameterTable& table, const std::vector<float>& values,
                         const RenderSettings& render, const std::string& description,
                         const std::vector<ParameterKeys>& keys = {});

}  // namespace kiv::presets
