// The motion history tests each texel's change once per frame (the change pass) and counts
// nine of those marks per texel. What it stores must be exactly what the history stored when
// it tested all nine neighbours itself: both ways run here on the pipeline's own inputs,
// frame after frame, and their reveal fields are compared bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fields/composed_texts.h"
#include "framework/pass_bindings.h"
#include "framework/screen_quad.h"
#include "glsl/fields.h"
#include "glsl/framework.h"
#include "support/pipeline_harness.h"
#include "support/same_bits.h"

namespace {

using kiv::fieldref::Image;
using kiv::test::DirectInstance;
using kiv::test::SameBits;
using kiv::test::TexelsThatDiffer;

// A figure with a soft edge that moves a few pixels a frame over a busy background; its
// noise puts many texels near the change threshold.
std::vector<std::uint8_t> Scene(int width, int height, int frame) {
  return kiv::test::Picture(width, height, [&](int x, int y) {
    const float u = static_cast<float>(x) / static_cast<float>(width);
    const float v = static_cast<float>(y) / static_cast<float>(height);
    const float centre = 0.3f + 0.02f * static_cast<float>(frame);
    const float inside = kiv::fieldref::clamp((0.15f - std::fabs(u - centre)) / 0.03f, 0.0f, 1.0f);
    const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^
                          (static_cast<unsigned>(y) * 19349663u) ^
                          (static_cast<unsigned>(frame) * 83492791u);
    const float noise = static_cast<float>(hash % 1000u) / 1000.0f;
    const float luma = 0.35f + 0.25f * std::sin(40.0f * v + 3.0f * inside) + 0.12f * noise;
    return kiv::test::Pixel{luma, luma, 0.4f + 0.3f * inside, 0.5f + 0.5f * inside};
  });
}

float Uniform(kiv::ShaderProgram& program, const char* name) {
  float value = 0.0f;
  glGetUniformfv(program.Handle(), program.UniformLocation(name), &value);
  return value;
}

struct SizeCase {
  const char* name;
  int width, height;
};

TEST(FieldsMotionHistoryOnce, StoresExactlyWhatTheNineTestsPerTexelStored) {
  const SizeCase cases[] = {{"odd size", 203, 117}, {"16:9", 320, 180}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectInstance instance(c.width, c.height);
    ASSERT_TRUE(instance.Ready());
    instance.Effect().Set("Motion_Mode", 1.0f);
    instance.Effect().Set("Motion", 1.0f);
    instance.Effect().Set("Motion_Sens", 0.6f);
    instance.Effect().Set("Motion_Decay", 0.9f);
    const FXBase& fx = instance.Effect();

    // The former history: the change test of all nine neighbours inside the history itself.
    kiv::ShaderProgram nineTests;
    ASSERT_TRUE(nineTests.Build(kiv::glsl::framework_pass_vert, {},
                                std::string(kiv::glsl::fields_motion_changed) +
                                    std::string(kiv::glsl::fields_motion_history_main)));
    kiv::ScreenQuad quad;
    ASSERT_TRUE(quad.Create());
    kiv::RenderTarget expected;
    ASSERT_TRUE(expected.Create(c.width, c.height, GL_RGBA8));
    // The pipeline's own programs, from the program cache, to read the uniforms it sent.
    kiv::ShaderProgram change, history;

    kiv::host::InputTexture input(c.width, c.height);
    float moving = 0.0f;
    for (int frame = 0; frame < 6; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
      input.Upload(Scene(c.width, c.height, frame));
      ASSERT_EQ(instance.Frame(input, 2.0 + frame / 60.0), ffgl::kSuccess);
      if (!history.Ready()) {
        ASSERT_TRUE(
            change.Build(kiv::glsl::framework_pass_vert, {}, kiv::MotionChangeFragmentText()));
        ASSERT_TRUE(
            history.Build(kiv::glsl::framework_pass_vert, {}, kiv::MotionHistoryFragmentText()));
      }

      // Both stabilised pictures and the trail before this frame, as the history read them.
      const kiv::TargetPair& stab = fx.StabInputTargets();
      const kiv::TargetPair& reveal = fx.RevealFieldTargets();
      ASSERT_EQ(stab.half[0].Width(), c.width);
      {
        const kiv::PassScope scope(expected);
        kiv::PassBindings bind(nineTests);
        bind.Texture("curTex", 0, stab.half[stab.read].Texture());
        bind.Texture("prevTex", 1, stab.half[stab.read ^ 1].Texture());
        bind.Texture("histTex", 2, reveal.half[reveal.read ^ 1].Texture());
        // The values the pipeline sent, bit for bit, once they are seen to be the right ones:
        // "Motion_Sens" 0.6 gives 0.074; 0.9 per sixtieth of a second at 60 frames per
        // second; two warm-up frames.
        float texel[2] = {0.0f, 0.0f};
        glGetUniformfv(history.Handle(), history.UniformLocation("texel"), texel);
        EXPECT_FLOAT_EQ(texel[0], 1.0f / static_cast<float>(c.width));
        EXPECT_FLOAT_EQ(texel[1], 1.0f / static_cast<float>(c.height));
        EXPECT_NEAR(Uniform(change, "thr"), 0.074f, 1e-6f);
        EXPECT_NEAR(Uniform(history, "decay"), 0.9f, 1e-5f);
        EXPECT_EQ(Uniform(history, "warm"), frame >= 2 ? 1.0f : 0.0f);
        nineTests.SetUniform("texel", texel[0], texel[1]);
        nineTests.SetUniform("thr", Uniform(change, "thr"));
        nineTests.SetUniform("decay", Uniform(history, "decay"));
        nineTests.SetUniform("warm", Uniform(history, "warm"));
        quad.Draw();
      }
      const Image stored = kiv::test::ReadHalf(reveal).Width() == c.width
                               ? kiv::test::ReadTarget(kiv::test::ReadHalf(reveal))
                               : Image(0, 0);
      const Image reference = kiv::test::ReadTarget(expected);
      EXPECT_TRUE(SameBits(stored, reference))
          << TexelsThatDiffer(stored, reference) << " reveal texels differ";
      for (const auto& t : stored.texels) moving = std::max(moving, t.g);
    }
    EXPECT_GT(moving, 0.5f) << "the figure's movement was seen";

    expected.Release();
    quad.Release();
    change.Release();
    history.Release();
    nineTests.Release();
  }
}

}  // namespace
