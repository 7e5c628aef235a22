#include "framework/dual_output.h"

namespace kiv {

bool DualOutputFramebuffer::Create(const RenderTarget& first, const RenderTarget& second) {
  if (framebuffer_ || !first.Exists() || !second.Exists()) return false;
  if (first.Width() != second.Width() || first.Height() != second.Height()) return false;
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  framebuffer_ = gl::MakeFramebuffer();
  if (!framebuffer_) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, first.Texture(), 0);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, second.Texture(), 0);
  // Draw-buffer settings belong to the framebuffer: made once, kept for every draw.
  const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  glDrawBuffers(2, outputs);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  if (!complete) {
    Release();
    return false;
  }
  width_ = first.Width();
  height_ = first.Height();
  return true;
}

void DualOutputFramebuffer::Release() { framebuffer_.Release(); }

}  // namespace kiv
