#pragma once
// Asynchronous readback of a host framebuffer through a ring of pixel-buffer
// objects: Start() queues the copy and returns at once, Finish() collects the
// oldest copy, so the GPU can draw the next frames in the meantime.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/gl.h"
#include "tools/ffglhost/gl_resources.h"

namespace kiv::host {

class PixelReader {
 public:
  // Up to `depth` copies of a width x height RGBA8 framebuffer in flight. Needs
  // the GL context current; so does every call and the destructor.
  PixelReader(int width, int height, int depth = 3);
  ~PixelReader();
  PixelReader(const PixelReader&) = delete;
  PixelReader& operator=(const PixelReader&) = delete;

  // Queues a copy of `source`'s colour; requires Pending() < Depth().
  void Start(const HostFramebuffer& source);
  // Waits for the oldest copy and writes it to `rgba` (width x height x 4
  // bytes), bottom row first as GL has it, or top row first when asked (the
  // flip then costs nothing). False when nothing is pending.
  bool Finish(std::uint8_t* rgba, bool topRowFirst = false);

  // True when the oldest copy is complete, so Finish() would not wait.
  bool OldestDone() const;

  int Pending() const { return static_cast<int>(pending_.size()); }
  int Depth() const { return static_cast<int>(buffers_.size()); }
  std::size_t FrameBytes() const { return static_cast<std::size_t>(width_) * height_ * 4; }

 private:
  struct InFlight {
    std::size_t buffer;
    GLsync fence;
  };
  int width_, height_;
  std::vector<GLuint> buffers_;
  std::deque<InFlight> pending_;
  std::size_t next_ = 0;
};

}  // namespace kiv::host
