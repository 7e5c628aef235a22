/*
 * Takes a snapshot of host GL state and compares two snapshots. The state covered is the
 * framebuffer bindings, viewport, active unit, the 2D texture on each of the first 16 units,
 * program, vertex array, array buffer, blend, depth and scissor flags, and clear colour. Read
 * switches the active unit while it walks the units and restores it before returning. ExpectSame
 * reports each differing field as its own gtest failure, while operator== gives one overall
 * answer.
 */
#pragma once
// The host GL state a plug-in frame must leave as it found it: bindings, viewport,
// active unit, capabilities and clear colour.
#include <gtest/gtest.h>

#include <array>

#include "platform/gl.h"

namespace kiv::test {

struct GlState {
  static constexpr int kUnits = 16;
  GLint drawFramebuffer = 0, readFramebuffer = 0;
  std::array<GLint, 4> viewport{};
  GLint activeUnit = 0;
  std::array<GLint, kUnits> textures{};
  GLint program = 0, vertexArray = 0, arrayBuffer = 0;
  GLboolean blend = GL_FALSE, depth = GL_FALSE, scissor = GL_FALSE;
  std::array<GLfloat, 4> clearColour{};

  static GlState Read() {
    GlState s;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s.drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s.readFramebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport.data());
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.activeUnit);
    // The 2D binding can only be queried on the active unit, so each unit is made active in turn.
    // Units from 16 up are never looked at.
    for (int unit = 0; unit < kUnits; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.textures[unit]);
    }
    // Puts back the unit saved above so that reading the state does not change it. activeUnit
    // holds the enum value (GL_TEXTURE0 + n), not n, so it passes straight back in.
    glActiveTexture(static_cast<GLenum>(s.activeUnit));
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s.vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer);
    s.blend = glIsEnabled(GL_BLEND);
    s.depth = glIsEnabled(GL_DEPTH_TEST);
    s.scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clearColour.data());
    return s;
  }

  // Uses exact float equality for the clear colour, the same as ExpectSame.
  bool operator==(const GlState& o) const {
    return drawFramebuffer == o.drawFramebuffer && readFramebuffer == o.readFramebuffer &&
           viewport == o.viewport && activeUnit == o.activeUnit && textures == o.textures &&
           program == o.program && vertexArray == o.vertexArray && arrayBuffer == o.arrayBuffer &&
           blend == o.blend && depth == o.depth && scissor == o.scissor &&
           clearColour == o.clearColour;
  }
};

// The after snapshot goes first, so each gtest message shows the value after the frame beside the
// one from before it.
inline void ExpectSame(const GlState& after, const GlState& before) {
  EXPECT_EQ(after.drawFramebuffer, before.drawFramebuffer);
  EXPECT_EQ(after.readFramebuffer, before.readFramebuffer);
  EXPECT_EQ(after.viewport, before.viewport);
  EXPECT_EQ(after.activeUnit, before.activeUnit);
  EXPECT_EQ(after.textures, before.textures);
  EXPECT_EQ(after.program, before.program);
  EXPECT_EQ(after.vertexArray, before.vertexArray);
  EXPECT_EQ(after.arrayBuffer, before.arrayBuffer);
  EXPECT_EQ(after.blend, before.blend);
  EXPECT_EQ(after.depth, before.depth);
  EXPECT_EQ(after.scissor, before.scissor);
  EXPECT_EQ(after.clearColour, before.clearColour);
}

}  // namespace kiv::test
