#pragma once
// The cheapest thing a host can do with a frame: draw the input picture unchanged into its
// framebuffer. kiv-bench measures the plug-in's frame against it.
#include "platform/gl.h"
#include "tools/ffglhost/gl_resources.h"

namespace kiv::bench {

class PlainCopy {
 public:
  // Needs the GL context current, as do Draw and the destructor.
  PlainCopy();
  ~PlainCopy();
  PlainCopy(const PlainCopy&) = delete;
  PlainCopy& operator=(const PlainCopy&) = delete;

  bool Ready() const { return program_ != 0; }
  // The input's picture over the whole of `target`.
  void Draw(const host::InputTexture& input, const host::HostFramebuffer& target) const;

 private:
  GLuint program_ = 0;
  GLuint vertexArray_ = 0;
};

}  // namespace kiv::bench
