/*
 * Creates and uses the host's input texture and output framebuffer in the GL context current on
 * the calling thread. InputTexture allocates RGBA8 storage at the hardware size once, and each
 * Upload rewrites it, padding first and then the picture in the lower-left corner. HostFramebuffer
 * builds its colour target through gl::ColorTarget; its check, clear and read-back each put the
 * previous framebuffer binding back afterwards, so they can sit between other drawing.
 */
#include "tools/ffglhost/gl_resources.h"

namespace kiv::host {

// A hardware size of 0 or less means the picture's size: InputTexture(640, 480) allocates 640x480,
// while (640, 480, 1024, 512) allocates 1024x512.
InputTexture::InputTexture(int width, int height, int hardwareWidth, int hardwareHeight)
    : width_(width),
      height_(height),
      hardwareWidth_(hardwareWidth > 0 ? hardwareWidth : width),
      hardwareHeight_(hardwareHeight > 0 ? hardwareHeight : height) {
  texture_ = gl::MakeTexture();
  glBindTexture(GL_TEXTURE_2D, texture_.Id());
  // Storage only (nullptr pixels); the contents stay undefined until Upload.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, hardwareWidth_, hardwareHeight_, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamping keeps linear filtering at the edges from blending in the opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

InputTexture::~InputTexture() { texture_.Release(); }

void InputTexture::Upload(const std::uint8_t* rgba, std::uint32_t padding) {
  glBindTexture(GL_TEXTURE_2D, texture_.Id());
  // This setting stays at 1 on the context after the upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Padding covers the whole allocation first, and the picture is written over it. For 640x480 in
  // 1024x512, columns 640-1023 and rows 480-511 keep the padding. Each uint32 reaches GL as four
  // bytes in memory order, so the padding's byte order follows the machine's.
  if (hardwareWidth_ != width_ || hardwareHeight_ != height_) {
    std::vector<std::uint32_t> fill(static_cast<std::size_t>(hardwareWidth_) * hardwareHeight_,
                                    padding);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, hardwareWidth_, hardwareHeight_, GL_RGBA,
                    GL_UNSIGNED_BYTE, fill.data());
  }
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, 0);
}

HostFramebuffer::HostFramebuffer(int width, int height, GLenum format) {
  // Whether GL could make it complete is for Complete() to tell.
  Create(width, height, format, GL_NEAREST, false);
  // Binding 0 afterwards leaves the default framebuffer bound, whatever Create left.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

HostFramebuffer::~HostFramebuffer() { Release(); }

bool HostFramebuffer::Complete() const {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer());
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return complete;
}

void HostFramebuffer::Clear(float r, float g, float b, float a) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer());
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void HostFramebuffer::ReadInto(GLenum type, GLint alignment, void* pixels) const {
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer());
  // ReadPixels passes 1 for tightly packed bytes and ReadFloatPixels passes 4, the size of a
  // float; the setting stays on the context.
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  glReadPixels(0, 0, Width(), Height(), GL_RGBA, type, pixels);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

std::vector<std::uint8_t> HostFramebuffer::ReadPixels() const {
  // Four bytes a pixel, so 640x480 gives 1,228,800 bytes.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(Width()) * Height() * 4);
  ReadInto(GL_UNSIGNED_BYTE, 1, pixels.data());
  return pixels;
}

std::vector<float> HostFramebuffer::ReadFloatPixels() const {
  std::vector<float> pixels(static_cast<std::size_t>(Width()) * Height() * 4);
  ReadInto(GL_FLOAT, 4, pixels.data());
  return pixels;
}

}  // namespace kiv::host
