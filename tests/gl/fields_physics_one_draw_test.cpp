// The physics step draws both of its results at once, one per colour attachment, and reads
// the mask field's g and a from the two-channel track field. What it stores must be exactly
// what the two-draw way stored reading the maskField itself: the same step drawn twice on the
// same inputs, each draw keeping one result by `stage`. Both ways run here on the pipeline's
// own inputs, frame after frame, and their halves are compared bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

// The two-draw way: stage 0 kept the spring velocity and the tracked signal (physVTex),
// stage 1 the body velocity and the displacement (physField).
constexpr const char* kTwoDrawMain = R"(
uniform float stage;
out vec4 fragColor;

void main()
{
    vec4 physVTexel;
    vec4 physFieldTexel;
    vec4 signalTexel;
    physicsStep( physVTexel, physFieldTexel, signalTexel );
    fragColor = stage < 0.5 ? physVTexel : physFieldTexel;
}
)";

// A textured body with soft sides that moves right and down a little each frame.
std::vector<std::uint8_t> MovingBody(int width, int height, int frame) {
  const float shift = 0.006f * static_cast<float>(frame);
  return kiv::test::Picture(width, height, [&](int x, int y) {
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) - shift;
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) + 0.5f * shift;
    const float luma = 0.5f + 0.3f * std::sin(75.0f * u) * std::cos(9.0f * v);
    const float alpha = kiv::fieldref::clamp((0.28f - std::fabs(u - 0.5f)) / 0.04f, 0.0f, 1.0f);
    return kiv::test::Pixel{luma, 0.8f * luma, 0.6f, alpha};
  });
}

TEST(FieldsPhysicsOneDraw, StoresExactlyWhatTheTwoDrawsStored) {
  constexpr int kWidth = 240, kHeight = 16;  // fields 480 x 32
  constexpr float kInertia = 1.3f;
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Inertia", kInertia);
  const FXBase& fx = instance.Effect();

  kiv::ShaderProgram twoDraw;
  ASSERT_TRUE(twoDraw.Build(kiv::glsl::framework_pass_vert, {},
                            std::string(kiv::glsl::fields_physics_step) + kTwoDrawMain));
  kiv::ScreenQuad quad;
  ASSERT_TRUE(quad.Create());
  kiv::RenderTarget stage0, stage1;
  ASSERT_TRUE(stage0.Create(480, 32, GL_RGBA16F));
  ASSERT_TRUE(stage1.Create(480, 32, GL_RGBA16F));

  kiv::host::InputTexture input(kWidth, kHeight);
  float moving = 0.0f, displaced = 0.0f;
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    input.Upload(MovingBody(kWidth, kHeight, frame));
    ASSERT_EQ(instance.Frame(input, 4.0 + frame / 50.0), ffgl::kSuccess);

    // After the flip the other halves hold what this frame's step read.
    const kiv::PhysicsPairs& physics = fx.FieldTargets().physics;
    const int previous = physics.read ^ 1;
    const float warm = frame >= 2 ? 1.0f : 0.0f;  // two warm-up frames after creation
    for (int stage = 0; stage < 2; ++stage) {
      const kiv::PassScope scope(stage == 0 ? stage0 : stage1);
      kiv::PassBindings bind(twoDraw);
      // The four-channel maskField, not the track field the pipeline reads.
      bind.Texture("fieldTex", 0, kiv::test::ReadHalf(fx.FieldTargets().maskField).Texture());
      bind.Texture("physTex", 1, physics.field[previous].Texture());
      bind.Texture("physVTex", 2, physics.velocity[previous].Texture());
      bind.Texture("prevSignalTex", 3, physics.signal[previous].Texture());
      twoDraw.SetUniform("fieldTexel", 1.0f / 480.0f, 1.0f / 32.0f);
      twoDraw.SetUniform("dt", fx.FrameStepSeconds());
      twoDraw.SetUniform("warm", warm);
      twoDraw.SetUniform("inertia", kInertia);
      twoDraw.SetUniform("stage", static_cast<float>(stage));
      quad.Draw();
    }

    const Image velocity = kiv::test::ReadTarget(physics.ReadVelocity());
    const Image field = kiv::test::ReadTarget(physics.ReadField());
    const Image expectedVelocity = kiv::test::ReadTarget(stage0);
    const Image expectedField = kiv::test::ReadTarget(stage1);
    EXPECT_TRUE(SameBits(velocity, expectedVelocity))
        << TexelsThatDiffer(velocity, expectedVelocity) << " physVTex texels differ";
    EXPECT_TRUE(SameBits(field, expectedField))
        << TexelsThatDiffer(field, expectedField) << " physField texels differ";
    for (const auto& t : field.texels) {
      moving = std::max(moving, std::fabs(t.r));
      displaced = std::max(displaced, std::fabs(t.b));
    }
  }
  EXPECT_GT(moving, 0.01f) << "the flow saw the body move";
  EXPECT_GT(displaced, 1e-4f) << "the spring was driven";

  stage0.Release();
  stage1.Release();
  quad.Release();
  twoDraw.Release();
}

}  // namespace
