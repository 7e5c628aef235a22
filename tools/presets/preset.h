#pragma once
// A preset: parameter values by name, and optionally the render settings that
// go with them. What a preset file holds once read, before the values are
// checked against a plug-in's parameter table.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/presets/keyframes.h"
#include "tools/presets/render_values.h"

namespace kiv::presets {

// One "NAME": value of the "parameters" object, as written.
struct PresetParameter {
  std::string name;
  bool isNumber = false;
  double number = 0.0;  // isNumber
  std::string text;     // !isNumber: a label, or a number written as text
  int line = 0;         // in the file, for messages
};

// The "render" object. Every setting is optional: a preset that leaves one out
// leaves it to the command line or the input.
struct RenderSettings {
  std::optional<FrameSize> size;
  std::optional<FrameRate> fps;
  std::optional<double> bpm;
  std::optional<Colour> background;
  std::optional<std::string> codec;  // "prores" or "hap"
  std::optional<bool> premultiplied;
  std::optional<double> start;     // seconds, 0 or more
  std::optional<double> duration;  // seconds, above 0
  std::optional<std::int64_t> frames;
  std::optional<double> loop;  // seconds of the seamless loop's cross-fade
};

struct Preset {
  // Where it came from, as messages name it: a file path or "look 'paper'".
  std::string origin;
  std::string description;
  std::vector<PresetParameter> parameters;  // in file order
  std::vector<ParameterKeys> keys;          // the "keys" section, in file order
  RenderSettings render;
};

}  // namespace kiv::presets
