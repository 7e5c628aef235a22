// A frame of the real plug-in leaves the host's GL state as it found it: bindings,
// viewport, active unit, capabilities and clear colour. Only the host framebuffer's
// pixels change.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "support/gl_test_env.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using kiv::test::Pixel;

constexpr int kUnits = 16;

struct GlState {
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
    for (int unit = 0; unit < kUnits; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.textures[unit]);
    }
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
};

void ExpectSame(const GlState& after, const GlState& before) {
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

struct StateCase {
  const char* name;
  float renderScale;
  float motionMode;                  // 1 runs the motion history
  float material = 0;                // "Leaf Paper" (4) with "Debris" 1 runs the debris passes
  const char* testPlugin = nullptr;  // a test effect instead of the real plug-in
};

TEST(PipelineState, FrameRestoresTheHostsGlState) {
  const StateCase cases[] = {
      {"full size", kiv::kScaleFull, 0.0f},
      {"half size, upscaled", kiv::kScale50, 0.0f},
      {"full size with the motion reveal", kiv::kScaleFull, 1.0f},
      {"debris at half size, with the motion reveal", kiv::kScale50, 1.0f, 4.0f},
      // Binds state and echo textures on units 8 to 12 for its main pass.
      {"state passes and echo ring", kiv::kScaleFull, 0.0f, 0.0f, "echo_state"},
  };
  kiv::test::Context();
  constexpr int kWidth = 320, kHeight = 180;
  InputTexture input(kWidth, kHeight);
  input.Upload(kiv::test::Picture(kWidth, kHeight, [](int x, int y) {
    return Pixel{0.8f, 0.4f, 0.2f, x > 80 && x < 240 && y > 30 ? 1.0f : 0.0f};
  }));
  HostFramebuffer output(kWidth, kHeight);

  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<kiv::host::PluginLibrary> testPlugin;
    if (c.testPlugin != nullptr) {
      testPlugin = kiv::test::LoadLibrary(kiv::test::TestPluginPath(c.testPlugin));
      ASSERT_TRUE(testPlugin);
    }
    const kiv::host::PluginLibrary& library = testPlugin ? *testPlugin : kiv::test::Plugin();
    std::string error;
    auto instance = PluginInstance::Create(library, kWidth, kHeight, &error);
    ASSERT_NE(instance, nullptr) << error;
    ASSERT_TRUE(instance->SetParameter("Render_Scale", c.renderScale));
    ASSERT_TRUE(instance->SetParameter("Motion_Mode", c.motionMode));
    ASSERT_TRUE(instance->SetParameter("Material", c.material));
    ASSERT_TRUE(instance->SetParameter("Debris", 1.0f));

    for (int frame = 0; frame < 3; ++frame) {
      // A host state that differs from the defaults where it may: another active unit,
      // a viewport inside the framebuffer, its own clear colour.
      output.Clear(0.1f, 0.2f, 0.3f, 0.4f);
      glBindFramebuffer(GL_FRAMEBUFFER, output.Framebuffer());
      glViewport(4, 2, kWidth - 8, kHeight - 4);
      glActiveTexture(GL_TEXTURE3);
      glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
      const GlState before = GlState::Read();
      const std::vector<std::uint8_t> pixelsBefore = output.ReadPixels();

      ffgl::TextureRecord texture{kWidth, kHeight, kWidth, kHeight, input.Handle()};
      ffgl::TextureRecord* textures[1] = {&texture};
      ffgl::FrameRecord record{1, textures, output.Framebuffer()};
      instance->SetTime(5.0 + frame / 60.0);
      ASSERT_EQ(library.Call(ffgl::kProcessOpenGL, &record, instance->Handle()), ffgl::kSuccess);

      ExpectSame(GlState::Read(), before);
      EXPECT_NE(output.ReadPixels(), pixelsBefore) << "the frame was drawn";
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
}

}  // namespace
