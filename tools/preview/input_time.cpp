/*
 * Maps a host time to an input frame and time, wrapping the frame modulo the input's length after
 * the first pass.
 */
#include "tools/preview/input_time.h"

#include <algorithm>
#include <cmath>

namespace kiv::preview {

InputTime LoopedInputTime(double hostSeconds, presets::FrameRate rate,
                          std::optional<std::int64_t> lengthFrames) {
  const double seconds = std::max(0.0, hostSeconds);
  const auto index = static_cast<std::int64_t>(std::llround(seconds * rate.Value()));
  if (!lengthFrames || *lengthFrames <= 0 || index < *lengthFrames) return {index, seconds};
  const std::int64_t looped = index % *lengthFrames;
  // After wrapping, seconds come from the frame, for example 30/1 and 10 frames long: host 1.03 s
  // is frame 31, looped to 1, at 1/30 s.
  return {looped, static_cast<double>(looped) * rate.denominator / rate.numerator};
}

}  // namespace kiv::preview
