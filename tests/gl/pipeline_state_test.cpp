// A frame of the real plug-in leaves the host's GL state as it found it: bindings,
// viewport, active unit, capabilities and clear colour. Only the host framebuffer's
// pixels change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/gl_state.h"
#include "support/gl_test_env.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using kiv::test::Pixel;

using kiv::test::ExpectSame;
using kiv::test::GlState;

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
