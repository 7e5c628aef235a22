#pragma once
// Frames per second over the last second, for the panel.
#include <deque>

namespace kiv::preview {

class FrameRateMeter {
 public:
  // A frame finished at `seconds` (any steady clock).
  void Add(double seconds);
  // Frames in the second before `seconds`, or the rate the last frames show
  // when they are slower than one a second.
  double PerSecond(double seconds);

 private:
  std::deque<double> times_;
};

}  // namespace kiv::preview
