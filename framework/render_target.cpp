/*
 * Implements the framework's render target on the shared colour-target code, and the pass scope.
 * Each operation that binds a framebuffer or texture reads the current binding first and puts it
 * back afterwards. Callers may therefore create, clear or re-swizzle a target in the middle of a
 * pass without losing their own bindings. PassScope does the same for a whole pass and also
 * restores the viewport.
 */
#include "framework/render_target.h"

namespace kiv {
namespace {

// Snapshot of the separate draw and read bindings. Restore rebinds both because the two may
// differ.
struct FramebufferBindings {
  GLint draw = 0;
  GLint read = 0;
  FramebufferBindings() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  }
  void Restore() const {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  }
};

}  // namespace

bool RenderTarget::Create(int width, int height, GLenum internalFormat) {
  if (Exists()) return false;
  // Taken before ColorTarget::Create so the caller's bindings come back whether creation succeeds
  // or fails.
  const FramebufferBindings previous;
  // An integer texture with linear filtering is incomplete, and reads as zeros.
  const GLint filter = internalFormat == GL_RGBA32UI ? GL_NEAREST : GL_LINEAR;
  const bool complete = ColorTarget::Create(width, height, internalFormat, filter, true);
  previous.Restore();
  // An incomplete framebuffer is released, so Exists() stays false and a later Create may try
  // again.
  if (!complete) {
    Release();
    return false;
  }
  return true;
}

void RenderTarget::SampleAs(GLint r, GLint g, GLint b, GLint a) {
  if (Texture() == 0) return;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  const GLint swizzle[4] = {r, g, b, a};
  // Swizzle is texture state, so it holds for every later sampling of this texture. The active
  // unit's previous 2D binding is put back.
  glBindTexture(GL_TEXTURE_2D, Texture());
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

void RenderTarget::Clear() {
  if (!Exists()) return;
  const FramebufferBindings previous;
  // GL_FRAMEBUFFER sets the draw and read bindings; both are restored below.
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer());
  if (Format() == GL_RGBA32UI) {
    // glClear's float colour is undefined on an integer buffer.
    const GLuint zero[4] = {0, 0, 0, 0};
    glClearBufferuiv(GL_COLOR, 0, zero);
  } else {
    GLfloat clearColor[4];
    // The clear colour is global state. It is saved and restored so other code's glClear keeps its
    // colour.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  }
  previous.Restore();
}

// Both framebuffer bindings and the viewport are recorded before anything is bound, so the
// destructor returns exactly to them.
PassScope::PassScope(GLuint framebuffer, int width, int height) {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
}

PassScope::~PassScope() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

}  // namespace kiv
