#pragma once
// A framebuffer that draws into the colour textures of two (or three) render targets of one
// size at once (colour attachments 0, 1 and 2), for a pass with two results, or two and a
// copy. The targets keep their own framebuffers; this one only borrows their textures.
#include "framework/render_target.h"
#include "gl/objects.h"

namespace kiv {

class DualOutputFramebuffer {
 public:
  DualOutputFramebuffer() = default;
  ~DualOutputFramebuffer() = default;  // the GL name is freed by Release() with the context current
  DualOutputFramebuffer(const DualOutputFramebuffer&) = delete;
  DualOutputFramebuffer& operator=(const DualOutputFramebuffer&) = delete;

  // Fragment output 0 goes to `first`, output 1 to `second`. Fails at once while the
  // framebuffer exists, and when GL cannot make it complete (then nothing is kept).
  // Bindings are left as they were.
  bool Create(const RenderTarget& first, const RenderTarget& second);
  // The same with fragment output 2 going to `third`.
  bool Create(const RenderTarget& first, const RenderTarget& second, const RenderTarget& third);
  void Release();

  bool Exists() const { return static_cast<bool>(framebuffer_); }
  GLuint Framebuffer() const { return framebuffer_.Id(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  bool Attach(const RenderTarget* const* targets, int count);

  gl::Framebuffer framebuffer_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace kiv
