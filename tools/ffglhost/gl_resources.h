#pragma once
// The host's own GL objects: an input texture and an output framebuffer.
#include <cstdint>
#include <vector>

#include "gl/color_target.h"
#include "gl/objects.h"

namespace kiv::host {

// An RGBA8 input texture, deleted with the object: the host keeps its context current
// for as long as its GL objects live. The picture (width x height) sits in the lower-left
// corner of a possibly larger allocation (hardware width x height), as hosts do.
class InputTexture {
 public:
  InputTexture(int width, int height, int hardwareWidth = 0, int hardwareHeight = 0);
  ~InputTexture();
  InputTexture(const InputTexture&) = delete;
  InputTexture& operator=(const InputTexture&) = delete;

  // `rgba` holds width x height premultiplied pixels, bottom row first. The unused
  // part of the allocation is filled with `padding` (RGBA8) so tests can see reads
  // outside the picture.
  void Upload(const std::uint8_t* rgba, std::uint32_t padding = 0);
  void Upload(const std::vector<std::uint8_t>& rgba, std::uint32_t padding = 0) {
    Upload(rgba.data(), padding);
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int HardwareWidth() const { return hardwareWidth_; }
  int HardwareHeight() const { return hardwareHeight_; }
  GLuint Handle() const { return texture_.Id(); }

 private:
  int width_, height_, hardwareWidth_, hardwareHeight_;
  gl::Texture texture_;
};

// The host's output: a colour texture behind a framebuffer, RGBA8 unless a host renders
// in floating point (GL_RGBA16F, GL_RGBA32F). Deleted with the object, as the input is.
class HostFramebuffer : private gl::ColorTarget {
 public:
  HostFramebuffer(int width, int height, GLenum format = GL_RGBA8);
  ~HostFramebuffer();
  HostFramebuffer(const HostFramebuffer&) = delete;
  HostFramebuffer& operator=(const HostFramebuffer&) = delete;

  bool Complete() const;
  void Clear(float r, float g, float b, float a);
  // Bottom row first, RGBA8.
  std::vector<std::uint8_t> ReadPixels() const;
  // Bottom row first, four floats a pixel, as the framebuffer holds them (unclamped for
  // float formats).
  std::vector<float> ReadFloatPixels() const;
  using ColorTarget::Width, ColorTarget::Height, ColorTarget::Format, ColorTarget::Framebuffer,
      ColorTarget::Texture;

 private:
  // Reads the whole framebuffer as `type` into `pixels`, leaving the read binding as it was.
  void ReadInto(GLenum type, GLint alignment, void* pixels) const;
};

}  // namespace kiv::host
