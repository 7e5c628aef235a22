#pragma once
// A colour texture of one size and format and the framebuffer that draws into it.
#include "gl/objects.h"

namespace kiv::gl {

class ColorTarget {
 public:
  // Makes the texture (RGBA8, a float format or RGBA32UI), filtered by `filter` and, when
  // `clampToEdge`, clamped at its edges, and the framebuffer with it as colour
  // attachment 0. Leaves that framebuffer bound to GL_FRAMEBUFFER and no texture bound;
  // the caller puts back what it wants bound. False when GL gives no names (nothing is
  // kept, nothing bound) or cannot make the framebuffer complete (both are kept, for the
  // caller to judge).
  bool Create(int width, int height, GLenum format, GLint filter, bool clampToEdge);
  // Deletes both; size and format still describe the last ones made.
  void Release();

  bool Exists() const { return static_cast<bool>(framebuffer_); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  GLenum Format() const { return format_; }
  GLuint Framebuffer() const { return framebuffer_.Id(); }
  GLuint Texture() const { return texture_.Id(); }

 private:
  int width_ = 0;
  int height_ = 0;
  GLenum format_ = GL_RGBA8;
  gl::Framebuffer framebuffer_;
  gl::Texture texture_;
};

}  // namespace kiv::gl
