#pragma once
// The debris clock: a frame counter that seeds every random choice of a debris step, and
// the pieces' own time. Both advance only in frames in which debris runs, so pieces
// freeze while debris is off and go on where they stopped.
#include <cstdint>

namespace kiv {

class DebrisClock {
 public:
  // Once per debris frame, with the frame step in seconds.
  void Advance(float dt);

  // Seed of this frame's step: the same for every stage pass of one frame, different from
  // frame to frame, repeating only after 9973 frames.
  float Seed() const;
  // Seconds of debris time, wrapped at 4096 so that float time keeps its precision.
  float Time() const { return time_; }
  std::uint32_t Frames() const { return frames_; }

 private:
  // Unsigned: a host running for years wraps it instead of overflowing.
  std::uint32_t frames_ = 0;
  float time_ = 0.0f;
};

}  // namespace kiv
