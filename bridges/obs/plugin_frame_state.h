#pragma once
// What the plug-in's frame call may find and must leave: OBS keeps its own record of
// the framebuffer and viewport it set, so both are put back exactly; blending, scissor
// and sRGB writes, which OBS turns on for its own drawing, are off while the plug-in
// draws, as any FFGL host hands them over.
#include "platform/gl.h"

namespace kiv::obs {

class PluginFrameState {
 public:
  // Binds `framebuffer` for drawing and reading with a viewport of width x height.
  PluginFrameState(GLuint framebuffer, int width, int height);
  ~PluginFrameState();
  PluginFrameState(const PluginFrameState&) = delete;
  PluginFrameState& operator=(const PluginFrameState&) = delete;

 private:
  GLint drawFramebuffer_ = 0, readFramebuffer_ = 0;
  GLint viewport_[4] = {};
  GLboolean blend_ = GL_FALSE, scissor_ = GL_FALSE, srgb_ = GL_FALSE;
};

}  // namespace kiv::obs
