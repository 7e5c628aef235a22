/*
 * Creates a colour texture and a framebuffer that draws into it, choosing the pixel type from the
 * format, and Release deletes both.
 */
#include "gl/color_target.h"

namespace kiv::gl {

bool ColorTarget::Create(int width, int height, GLenum format, GLint filter, bool clampToEdge) {
  // Assigning over owners that already hold objects deletes the previous framebuffer and texture
  // first, so calling Create again replaces a live target; the context must be current.
  framebuffer_ = MakeFramebuffer();
  texture_ = MakeTexture();
  if (!framebuffer_ || !texture_) {
    Release();
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  const bool integer = format == GL_RGBA32UI;
  // RGBA32UI needs unsigned-int data with the integer pixel format; any format other than RGBA8
  // and RGBA32UI is taken as float.
  const GLenum type = format == GL_RGBA8 ? GL_UNSIGNED_BYTE : integer ? GL_UNSIGNED_INT : GL_FLOAT;
  glBindTexture(GL_TEXTURE_2D, texture_.Id());
  // nullptr data allocates the storage without uploading any pixels.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0,
               integer ? GL_RGBA_INTEGER : GL_RGBA, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  if (clampToEdge) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.Id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.Id(), 0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void ColorTarget::Release() {
  framebuffer_.Release();
  texture_.Release();
}

}  // namespace kiv::gl
