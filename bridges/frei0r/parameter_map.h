#pragma once
// The plug-in's parameters as frei0r parameters, under their display names. Range
// parameters are doubles in 0..1 laid linearly over the plug-in's range, as frei0r hosts
// draw every double as a 0..1 slider (GStreamer refuses anything else). Option parameters
// are strings that take a label ("Leaf Paper") or an option index ("4"): ffmpeg, melt and
// GStreamer all pass strings through as typed, so a user can pick an option by name
// everywhere, and a number still works where only numbers are at hand.
#include <optional>
#include <string>
#include <vector>

#include "tools/ffglhost/plugin_library.h"

namespace kiv::frei0r {

struct BridgeParameter {
  host::ParameterInfo info;  // as the plug-in describes it
  std::string name;          // the frei0r parameter's name: the display name
  std::string explanation;
  int type = 0;  // F0R_PARAM_DOUBLE or F0R_PARAM_STRING
};

// The name the plug-in shows for a parameter: its name with every "_" as a space. The
// plug-in answers it only on an instance, which takes a GL context, and hosts list the
// frei0r parameters before they make one (some never do).
std::string DisplayName(const std::string& name);

// One frei0r parameter per plug-in parameter that the bridge can set, in the plug-in's order.
std::vector<BridgeParameter> BridgeParameters(const std::vector<host::ParameterInfo>& table);

// The plug-in value for a frei0r double: out-of-range doubles are held at the ends of
// 0..1; nothing for NaN, which leaves the parameter as it was.
std::optional<float> ValueFromDouble(const BridgeParameter& parameter, double value);
double DoubleFromValue(const BridgeParameter& parameter, float value);

// The plug-in value for a frei0r string: a label (exact, then ignoring case) or an
// option index; nothing for anything else.
std::optional<float> ValueFromText(const BridgeParameter& parameter, const char* text);
std::string TextFromValue(const BridgeParameter& parameter, float value);

}  // namespace kiv::frei0r
