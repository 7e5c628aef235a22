/*
 * Saves the framebuffer bindings, viewport and three capabilities OBS had, turns those
 * capabilities off and binds the plug-in's framebuffer for the object's lifetime. On destruction
 * it restores every saved value exactly.
 */
#include "bridges/obs/plugin_frame_state.h"

namespace kiv::obs {
namespace {

void Set(GLenum capability, GLboolean on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

PluginFrameState::PluginFrameState(GLuint framebuffer, int width, int height) {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
  blend_ = glIsEnabled(GL_BLEND);
  scissor_ = glIsEnabled(GL_SCISSOR_TEST);
  srgb_ = glIsEnabled(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_FRAMEBUFFER_SRGB);
  // GL_FRAMEBUFFER binds draw and read together, which is why both earlier bindings were saved
  // separately.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
}

PluginFrameState::~PluginFrameState() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  Set(GL_BLEND, blend_);
  Set(GL_SCISSOR_TEST, scissor_);
  Set(GL_FRAMEBUFFER_SRGB, srgb_);
}

}  // namespace kiv::obs
