/*
 * Builds one framebuffer that attaches the colour textures of two or three equally sized render
 * targets as colour attachments 0 to 2, so that a single draw writes each fragment output. Both
 * Create overloads collect pointers to their targets and hand them to Attach. Attach checks the
 * targets, makes the framebuffer, tests it for completeness and puts back the caller's draw and
 * read bindings.
 */
#include "framework/dual_output.h"

namespace kiv {

bool DualOutputFramebuffer::Create(const RenderTarget& first, const RenderTarget& second) {
  const RenderTarget* const targets[2] = {&first, &second};
  return Attach(targets, 2);
}

bool DualOutputFramebuffer::Create(const RenderTarget& first, const RenderTarget& second,
                                   const RenderTarget& third) {
  const RenderTarget* const targets[3] = {&first, &second, &third};
  return Attach(targets, 3);
}

bool DualOutputFramebuffer::Attach(const RenderTarget* const* targets, int count) {
  // An existing framebuffer is never replaced; Release has to come first.
  if (framebuffer_) return false;
  for (int i = 0; i < count; ++i) {
    if (!targets[i]->Exists()) return false;
    // Each target is compared with the first. A missing texture or a size mismatch fails before
    // any GL object is made.
    if (targets[i]->Width() != targets[0]->Width()) return false;
    if (targets[i]->Height() != targets[0]->Height()) return false;
  }
  // The current bindings are saved so they are restored both when the framebuffer is complete and
  // when it is not.
  GLint draw = 0, read = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  framebuffer_ = gl::MakeFramebuffer();
  if (!framebuffer_) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Id());
  // Entries past `count` stay GL_NONE and are not passed to glDrawBuffers.
  GLenum outputs[3] = {GL_NONE, GL_NONE, GL_NONE};
  for (int i = 0; i < count; ++i) {
    outputs[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    glFramebufferTexture2D(GL_FRAMEBUFFER, outputs[i], GL_TEXTURE_2D, targets[i]->Texture(), 0);
  }
  // Draw-buffer settings belong to the framebuffer: made once, kept for every draw.
  glDrawBuffers(count, outputs);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
  // An incomplete framebuffer is released, so Exists() reports false, while width_ and height_
  // keep their earlier values.
  if (!complete) {
    Release();
    return false;
  }
  width_ = targets[0]->Width();
  height_ = targets[0]->Height();
  return true;
}

void DualOutputFramebuffer::Release() { framebuffer_.Release(); }

}  // namespace kiv
