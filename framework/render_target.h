#pragma once
// Off-screen targets of the framework: one framebuffer with one linear,
// clamp-to-edge colour texture (RGBA8, RGBA16F, RGBA32F or RG16F), or with an
// unsigned-integer RGBA32UI one, read texel for texel (nearest).
#include "gl/color_target.h"

namespace kiv {

class RenderTarget : private gl::ColorTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget() = default;  // GL names are freed by Release() with the context current
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Fails at once while the framebuffer exists, and when GL cannot make a complete
  // framebuffer (then nothing is kept). Bindings are left as they were.
  bool Create(int width, int height, GLenum internalFormat);
  using ColorTarget::Release;
  // Clears to transparent black, leaving bindings and viewport as they were.
  void Clear();
  // Which stored channel (GL_RED ... GL_ALPHA) or constant (GL_ZERO, GL_ONE) a sampler reads
  // as r, g, b and a. Drawing and reading back the framebuffer see the channels as stored.
  // Bindings are left as they were.
  void SampleAs(GLint r, GLint g, GLint b, GLint a);

  using ColorTarget::Exists, ColorTarget::Width, ColorTarget::Height, ColorTarget::Format,
      ColorTarget::Framebuffer, ColorTarget::Texture;
};

// Two targets and the index of the half holding the latest result. A temporal
// pass reads Read(), draws into Write() and then flips.
struct TargetPair {
  RenderTarget half[2];
  int read = 0;  // persists through re-creation

  RenderTarget& Read() { return half[read]; }
  RenderTarget& Write() { return half[read ^ 1]; }
  void Flip() { read ^= 1; }
  void Release() {
    half[0].Release();
    half[1].Release();
  }
};

// Binds a target for a pass and puts back the draw and read framebuffers and the
// viewport it found when it goes out of scope.
class PassScope {
 public:
  explicit PassScope(const RenderTarget& target)
      : PassScope(target.Framebuffer(), target.Width(), target.Height()) {}
  // Any framebuffer of the framework, drawn over its whole width x height.
  PassScope(GLuint framebuffer, int width, int height);
  ~PassScope();
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  GLint drawFramebuffer_ = 0;
  GLint readFramebuffer_ = 0;
  GLint viewport_[4] = {0, 0, 0, 0};
};

}  // namespace kiv
