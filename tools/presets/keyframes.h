#pragma once
// Parameters that move: keys per parameter, each a time and a value, and how the
// value goes on to the next key. Written the same way on the command line and in
// a preset's "keys" section:
//
//   Debris=0:0, 2:1            linear from 0 at 0 s to 1 at 2 s
//   Mix=0:1:smooth, 3:0        eased in and out
//   Strips=0b:4:hold, 4b:8     beats at the render's tempo; a step at beat 4
//   Material=0:None, 1.5:Sparks
//
// A key is TIME:VALUE[:linear|smooth|hold]; TIME is seconds or beats ("4b") on
// the host clock, VALUE a number or an option's label. The interpolation shapes
// the way from its key to the next, so the last key takes none. Option
// parameters always hold; before the first key and after the last the value
// holds.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/presets/parameter_values.h"

namespace kiv::presets {

enum class Interpolation { kLinear, kSmooth, kHold };

// One key as written.
struct KeyText {
  double time = 0.0;  // seconds, or beats when `beats`
  bool beats = false;
  std::string value;  // a number or a label, as written
  Interpolation interpolation = Interpolation::kLinear;
  bool interpolationGiven = false;  // written out, rather than the default
};

// The keys of one parameter as written: by --key or a preset's "keys" section.
struct ParameterKeys {
  std::string name;
  std::vector<KeyText> keys;
  std::string origin;  // for messages: a preset's path, or "--key"
  int line = 0;        // in a preset file; 0 on the command line
};

// The keys after NAME= ("0:0:smooth, 2:1"). False with `error` for a key that
// is not TIME:VALUE[:INTERPOLATION], or an interpolation on the last key.
bool ParseKeyList(const std::string& text, std::vector<KeyText>* keys, std::string* error);

// "NAME=KEYS" as --key takes it.
bool ParseKeyAssignment(const std::string& text, ParameterKeys* keys, std::string* error);

// The keys as ParseKeyList reads them back.
std::string FormatKeyList(const std::vector<KeyText>& keys);

// A key checked against the plug-in's table, its time in seconds.
struct Key {
  double seconds = 0.0;
  float value = 0.0f;
  Interpolation interpolation = Interpolation::kLinear;
};

// The keys of one parameter, ready to play.
struct Track {
  std::uint32_t index = 0;  // the plug-in's parameter index
  int position = 0;         // in the parameter table
  std::vector<Key> keys;    // at increasing times, at least one
};

// `keys` against the plug-in's table at a tempo (for beat times). False with
// `error` naming the origin and line for an unknown parameter, a label the
// parameter lacks, a value outside its range, times that do not increase, or
// :linear or :smooth on an option parameter, whose labels always hold.
bool ResolveKeys(const ParameterKeys& keys, const ParameterTable& table, double bpm, Track* track,
                 std::string* error);

// The value of the track at host time `seconds`.
float ValueAt(const Track& track, double seconds);

}  // namespace kiv::presets
