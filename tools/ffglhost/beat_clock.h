#pragma once
// The beat information a host sends with each frame (code 38), derived from its clock.

#include <cmath>

namespace kiv::host {

// Bar phase at `seconds` for a tempo, four beats to the bar.
inline double BarPhase(double seconds, double bpm) {
  const double bars = seconds * bpm / 240.0;
  return bars - std::floor(bars);
}

}  // namespace kiv::host
