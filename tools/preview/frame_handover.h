#pragma once
// Finished frames from the render thread to the window. A few framebuffers
// (shared textures) take turns: one being drawn, the newest finished one, and
// the one the window shows. A finished frame carries a fence the window polls:
// until the GPU has drawn it, the window keeps showing the frame before, so its
// own commands never queue behind the plug-in's work. A frame the window stops
// showing goes back with a fence of the window's, which the render thread waits
// for before drawing over it. A finished frame the window never took is simply
// drawn over: in real time the window shows the newest, not every one.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/ffglhost/gl_resources.h"
#include "tools/preview/fence_sync.h"
#include "tools/render/image.h"

namespace kiv::preview {

// What the window shows: a texture (premultiplied, bottom row first) and what it was drawn from.
struct ShownFrame {
  GLuint texture = 0;
  int width = 0;
  int height = 0;
  double seconds = 0.0;                          // its host time
  std::shared_ptr<const render::Image> picture;  // the input the plug-in received
  std::uint64_t serial = 0;                      // counts finished frames from 1
};

class FrameHandover {
 public:
  FrameHandover() = default;
  ~FrameHandover();  // ReleaseAll must have run, in the render thread's context
  FrameHandover(const FrameHandover&) = delete;
  FrameHandover& operator=(const FrameHandover&) = delete;

  // Render thread. A framebuffer of width x height to draw the next frame into;
  // null when one cannot be made.
  host::HostFramebuffer* BeginDraw(int width, int height);
  // The frame begun last is drawn: it becomes the newest finished frame.
  void FinishDraw(double seconds, std::shared_ptr<const render::Image> picture);
  // The frame begun last failed: its framebuffer is free again.
  void AbandonDraw();
  // Deletes every framebuffer; the window shows none of them any more.
  void ReleaseAll();

  // Window. The newest finished frame not yet taken, once the GPU has drawn
  // it; the one shown before goes back. Nothing when no new frame has finished
  // or the newest is still being drawn.
  std::optional<ShownFrame> TakeNewest();
  std::uint64_t FramesFinished() const;

 private:
  enum class State { kFree, kDrawing, kReady, kShown };
  struct Slot {
    std::unique_ptr<host::HostFramebuffer> target;
    State state = State::kFree;
    FenceSync drawn;     // set by the render thread when the frame is finished
    FenceSync released;  // set by the window when it stops showing the frame
    ShownFrame frame;
  };

  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Slot>> slots_;
  Slot* drawing_ = nullptr;
  std::uint64_t finished_ = 0;
};

}  // namespace kiv::preview
