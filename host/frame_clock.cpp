/*
 * Advances a per-instance clock once per frame. Time comes either from the host, wrapped to 4096
 * s, or from wall-clock nanoseconds since construction, and the frame count never overflows as a
 * signed value.
 */
#include "host/frame_clock.h"

#include <cmath>
#include <limits>

#include "platform/environment.h"

namespace kiv {

FrameClock::FrameClock(std::int64_t startNanoseconds) : start_(startNanoseconds) {}

std::int32_t NextFrame(std::int32_t frame) {
  return frame < std::numeric_limits<std::int32_t>::max() ? frame + 1 : 0;
}

void FrameClock::Step(bool useHostClock, double hostTime, std::int64_t nowNanoseconds) {
  frame_ = NextFrame(frame_);
  if (useHostClock) {
    // Wrapping before narrowing to float keeps float precision; when the wrap sends time back to
    // 0, the branches below give a zero delta.
    const float t = static_cast<float>(std::fmod(hostTime, 4096.0));
    const float d = t - previousTime_;
    // Forward jumps are clamped: going from 1.0 to 3.0 gives a delta of 0.25.
    if (d > 0.25f) {
      deltaTime_ = 0.25f;
    } else if (d > 0.0f) {
      deltaTime_ = d;
    } else {
      deltaTime_ = 0.0f;  // went back, wrapped, or NaN
    }
    time_ = t;
    previousTime_ = t;
    return;
  }
  const std::int64_t elapsed = nowNanoseconds - start_;
  const float e = static_cast<float>(elapsed) / 1000000.0f / 1000.0f;
  // The wall clock is not monotonic, so this delta can be negative after a change to the system
  // time.
  deltaTime_ = e - previousTime_;
  time_ = e;
  previousTime_ = e;
}

bool DemoClockEnabled() {
  static const bool enabled = platform::HasEnv("FX_DEMO_CLOCK");
  return enabled;
}

}  // namespace kiv
