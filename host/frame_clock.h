#pragma once
// Per-instance clock behind the `time`, `deltaTime` and `frame` uniforms.
#include <cstdint>

namespace kiv {

class FrameClock {
 public:
  // Starts the default (wall-clock) variant at `startNanoseconds`.
  explicit FrameClock(std::int64_t startNanoseconds);

  // One step per frame call. `useHostClock` selects the variant that follows the
  // host's time (wrapped to 4096 s); otherwise elapsed wall-clock time is used.
  void Step(bool useHostClock, double hostTime, std::int64_t nowNanoseconds);

  float Time() const { return time_; }
  float DeltaTime() const { return deltaTime_; }
  std::int32_t Frame() const { return frame_; }

 private:
  std::int64_t start_;
  float time_ = 0.0f;
  float deltaTime_ = 0.0f;
  float previousTime_ = 0.0f;
  std::int32_t frame_ = 0;
};

// The frame number after `frame`: 1, 2, ... and, after the largest 32-bit value (about
// 414 days at 60 frames per second), 0 again rather than a signed overflow. Counting
// modulo 2^31 keeps the numbers non-negative and their parity alternating.
std::int32_t NextFrame(std::int32_t frame);

// Whether "FX_DEMO_CLOCK" is present; looked up once per process on first use.
bool DemoClockEnabled();

}  // namespace kiv
