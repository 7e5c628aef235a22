// The physics field: both stages of the physics pass against the CPU formulas, the
// spring behind a body that starts moving at constant speed, and the inertia
// pre-filter of very large outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/field_reference.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::test::DirectInstance;
using kiv::test::Pixel;

constexpr double kStep = 1.0 / 60.0;
constexpr float kPi = 3.14159265f;

// A textured body: vertical stripes of luminance (12 per picture width) with a
// gentle vertical shading, shifted `shift` picture widths to the right. With
// `edges`, only the band 0.25 .. 0.75 (before the shift) is opaque, with soft sides.
Pixel Body(float u, float v, float shift, bool edges) {
  const float s = u - shift;
  const float luma =
      0.5f + 0.3f * std::sin(2.0f * kPi * 12.0f * s) + 0.1f * std::sin(2.0f * kPi * v);
  float alpha = 1.0f;
  if (edges) alpha = kiv::fieldref::clamp((0.25f - std::fabs(s - 0.5f)) / 0.03f, 0.0f, 1.0f);
  return {luma, luma, luma, alpha};
}

std::vector<std::uint8_t> BodyPicture(int width, int height, float shift, bool edges) {
  return kiv::test::Picture(width, height, [&](int x, int y) {
    return Body((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                (static_cast<float>(y) + 0.5f) / static_cast<float>(height), shift, edges);
  });
}

// Flow arithmetic divides by field texels, so allow a small relative error too.
bool Close(float actual, float expected, float absolute) {
  return std::fabs(actual - expected) <= absolute + 0.01f * std::fabs(expected);
}

TEST(FieldsPhysics, BothStagesFollowTheFormulas) {
  constexpr int kWidth = 240, kHeight = 16;  // field 480 x 32
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  constexpr float kInertia = 1.3f;
  instance.Effect().Set("Inertia", kInertia);
  const FXBase& fx = instance.Effect();
  kiv::host::InputTexture input(kWidth, kHeight);
  const kiv::fieldref::Vec2 fieldTexel{1.0f / 480.0f, 1.0f / 32.0f};

  for (int frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    const kiv::PhysicsPairs& physics = fx.FieldTargets().physics;
    const Image previousField = kiv::test::ReadTarget(physics.ReadField());
    const Image previousVelocity = kiv::test::ReadTarget(physics.ReadVelocity());
    input.Upload(BodyPicture(kWidth, kHeight, 0.004f * static_cast<float>(frame), true));
    // 45 frames per second: the step reaches the pass as dt.
    ASSERT_EQ(instance.Frame(input, 7.0 + frame / 45.0), ffgl::kSuccess);
    if (frame < 1) continue;  // the first frame's halves hold only the cleared zeros

    const Image mask = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.FieldTargets().maskField));
    const Image field = kiv::test::ReadTarget(physics.ReadField());
    const Image velocity = kiv::test::ReadTarget(physics.ReadVelocity());
    const float warm = frame >= 2 ? 1.0f : 0.0f;
    int off = 0;
    float worst = 0.0f;
    for (int y = 0; y < field.height; ++y) {
      for (int x = 0; x < field.width; ++x) {
        const auto expected =
            kiv::fieldref::physicsTexel(mask, previousField, previousVelocity, field.centre(x, y),
                                        fieldTexel, fx.FrameStepSeconds(), warm, kInertia);
        const Rgba& f = field.at(x, y);
        const Rgba& v = velocity.at(x, y);
        const bool ok =
            Close(f.r, expected.stage1.r, 2e-3f) && Close(f.g, expected.stage1.g, 2e-3f) &&
            Close(f.b, expected.stage1.b, 2e-4f) && Close(f.a, expected.stage1.a, 2e-4f) &&
            Close(v.r, expected.stage0.r, 5e-3f) && Close(v.g, expected.stage0.g, 5e-3f) &&
            Close(v.b, expected.stage0.b, 1e-3f) && Close(v.a, expected.stage0.a, 1e-3f);
        if (!ok) {
          ++off;
          worst =
              std::max({worst, std::fabs(f.r - expected.stage1.r),
                        std::fabs(f.b - expected.stage1.b), std::fabs(v.r - expected.stage0.r)});
        }
      }
    }
    EXPECT_EQ(off, 0) << "texels off the formulas; worst difference " << worst;
    if (frame >= 3) {
      // The body moves right at 0.24 picture widths per second: the flow sees it.
      float sum = 0.0f;
      for (int x = 200; x < 280; ++x) sum += field.at(x, 16).r;
      EXPECT_GT(sum / 80.0f, 0.05f);
    }
  }
}

struct SpringCase {
  const char* name;
  float inertia;
  int frames;
};

// A full-frame body that stands for three frames, then moves right at a constant
// 0.1 picture widths per second.
TEST(FieldsPhysics, SpringOvershootsAndSettlesBehindAConstantSpeed) {
  constexpr int kWidth = 240, kHeight = 16;  // field 480 x 32
  constexpr float kSpeed = 0.1f;
  constexpr int kStill = 3;
  // The spring's decay time is about 0.28 s: 70 frames see it settle.
  const SpringCase cases[] = {{"Inertia 1", 1.0f, 70}, {"Inertia 0", 0.0f, 30}};
  for (const SpringCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectInstance instance(kWidth, kHeight);
    ASSERT_TRUE(instance.Ready());
    instance.Effect().Set("Inertia", c.inertia);
    const FXBase& fx = instance.Effect();
    kiv::host::InputTexture input(kWidth, kHeight);

    std::vector<float> displacement, velocity;
    float largest = 0.0f;
    for (int frame = 0; frame < c.frames; ++frame) {
      const float moving =
          static_cast<float>(std::max(0, frame - kStill + 1)) * static_cast<float>(kStep);
      input.Upload(BodyPicture(kWidth, kHeight, kSpeed * moving, false));
      ASSERT_EQ(instance.Frame(input, 3.0 + kStep * frame), ffgl::kSuccess);
      const Image field = kiv::test::ReadTarget(fx.FieldTargets().physics.ReadField());
      // Mean over the picture away from its left and right borders.
      float d = 0.0f, vel = 0.0f;
      int n = 0;
      for (int y = 0; y < field.height; ++y) {
        for (int x = 40; x < 440; ++x) {
          const Rgba& t = field.at(x, y);
          d += t.b;
          vel += t.r;
          ++n;
          largest = std::max({largest, std::fabs(t.b), std::fabs(t.a)});
        }
      }
      displacement.push_back(d / static_cast<float>(n));
      velocity.push_back(vel / static_cast<float>(n));
    }

    EXPECT_LE(largest, 0.08f + 1e-4f) << "the displacement stays within its limits";
    const float settledVelocity = velocity.back();
    EXPECT_NEAR(settledVelocity, kSpeed, 0.3f * kSpeed)
        << "body velocity in picture widths per second";
    if (c.inertia == 0.0f) {
      EXPECT_EQ(largest, 0.0f) << "nothing drives the spring";
      continue;
    }
    // First against the acceleration (left), then past the rest position, then back.
    const auto lowest = std::min_element(displacement.begin(), displacement.end());
    const int lowestFrame = static_cast<int>(lowest - displacement.begin());
    EXPECT_LT(*lowest, -0.005f);
    EXPECT_LT(lowestFrame, kStill + 30) << "the lag peaks within half a second";
    const float overshoot = *std::max_element(lowest, displacement.end());
    EXPECT_GT(overshoot, 0.1f * -*lowest) << "the spring swings past its rest position";
    EXPECT_LT(overshoot, 0.6f * -*lowest) << "damping ratio 0.35 keeps the overshoot small";
    EXPECT_LT(std::fabs(displacement.back()), 0.1f * -*lowest) << "and settles";
  }
}

// A body that speeds up, reverses and jumps with the host clock, "Inertia" 2: the spring's
// stored velocity and displacement follow its formula from what the frame before stored and
// the body velocity this frame stored, with the acceleration held within -6 .. 6 uv per
// second squared and the displacement within -0.08 .. 0.08; both limits are reached.
TEST(FieldsPhysics, SpringKeepsItsLimitsThroughAClockJump) {
  constexpr int kWidth = 240, kHeight = 16;  // field 480 x 32
  constexpr float kInertia = 2.0f;
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Inertia", kInertia);
  const FXBase& fx = instance.Effect();
  kiv::host::InputTexture input(kWidth, kHeight);

  // Host time before each frame and the body's position; the fifth frame comes half a
  // second late (a step of 1/15 s) with the body thrown back.
  const double times[] = {0.0,
                          1 / 60.0,
                          2 / 60.0,
                          3 / 60.0,
                          4 / 60.0,
                          4 / 60.0 + 0.5,
                          4 / 60.0 + 0.5 + 1 / 30.0,
                          4 / 60.0 + 0.5 + 2 / 30.0};
  const float shifts[] = {0.0f, 0.0f, 0.0f, 0.01f, 0.025f, -0.02f, -0.02f, -0.015f};
  int accelerationLimited = 0, displacementLimited = 0, beyond = 0;
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    const kiv::PhysicsPairs& physics = fx.FieldTargets().physics;
    const Image before =
        frame > 0 ? kiv::test::ReadTarget(physics.ReadField()) : Image(480, 32);  // made cleared
    const Image velocityBefore =
        frame > 0 ? kiv::test::ReadTarget(physics.ReadVelocity()) : Image(480, 32);
    input.Upload(BodyPicture(kWidth, kHeight, shifts[frame], true));
    ASSERT_EQ(instance.Frame(input, 10.0 + times[frame]), ffgl::kSuccess);
    const Image field = kiv::test::ReadTarget(physics.ReadField());
    const Image velocity = kiv::test::ReadTarget(physics.ReadVelocity());
    const float dt = fx.FrameStepSeconds();
    const float warm = frame >= 2 ? 1.0f : 0.0f;

    int off = 0;
    for (std::size_t i = 0; i < field.texels.size(); ++i) {
      const Rgba& p = before.texels[i];
      const Rgba& f = field.texels[i];
      const kiv::fieldref::SpringStep s = kiv::fieldref::springStep(
          {p.r, p.g}, {f.r, f.g}, {p.b, p.a},
          {velocityBefore.texels[i].r, velocityBefore.texels[i].g}, dt, kInertia);
      const Rgba& v = velocity.texels[i];
      const bool ok =
          Close(v.r, s.velocity.x * warm, 5e-3f) && Close(v.g, s.velocity.y * warm, 5e-3f) &&
          Close(f.b, s.displacement.x * warm, 2e-4f) && Close(f.a, s.displacement.y * warm, 2e-4f);
      if (!ok && ++off <= 3) {
        ADD_FAILURE() << "texel " << i % 480 << ", " << i / 480 << ": spring velocity " << v.r
                      << ", " << v.g << " displacement " << f.b << ", " << f.a << "; expected "
                      << s.velocity.x * warm << ", " << s.velocity.y * warm << " and "
                      << s.displacement.x * warm << ", " << s.displacement.y * warm;
      }
      if (warm > 0.0f) {
        const float rawX = (f.r - p.r) / dt, rawY = (f.g - p.g) / dt;
        if (std::max(std::fabs(rawX), std::fabs(rawY)) > 6.5f) ++accelerationLimited;
        if (std::max(std::fabs(f.b), std::fabs(f.a)) >= 0.0799f) ++displacementLimited;
      }
      if (std::max(std::fabs(f.b), std::fabs(f.a)) > 0.08f + 1e-4f) ++beyond;
    }
  }
  EXPECT_EQ(beyond, 0) << "texels displaced beyond 0.08";
  EXPECT_GT(accelerationLimited, 100) << "texels whose acceleration was limited";
  EXPECT_GT(displacementLimited, 100) << "texels whose displacement reached the limit";
}

struct BigOutputCase {
  const char* name;
  int width, height;
  bool prefilter;
  int frames;
};

// Above 4,000,000 output pixels the displacement is low-passed once at field size and
// the main pass is told so through fxInertiaPre.
TEST(FieldsPhysics, InertiaPrefilterOnlyForVeryLargeOutputs) {
  const BigOutputCase cases[] = {
      {"4000 x 1001: 4,004,000 pixels", 4000, 1001, true, 8},
      {"2000 x 2000: exactly 4,000,000 pixels", 2000, 2000, false, 1},
  };
  const std::string probe =
      "uniform float fxInertiaPre;\nuniform sampler2D inertiaField;\nvoid main()\n{\n"
      "\tfragColor = vec4( fxInertiaPre, texture( inertiaField, vec2( 0.5 ) ).r, 0.0, 1.0 );\n}\n";
  for (const BigOutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectInstance instance(c.width, c.height, probe);
    ASSERT_TRUE(instance.Ready());
    instance.Effect().Set("Render_Scale", kiv::kScaleFull);
    const FXBase& fx = instance.Effect();
    // What the main pass finds on unit 15 at its draw.
    GLint unit15 = -1, sampler = -1;
    instance.Effect().onHook = [&](const char* hook) {
      if (std::string(hook) != "before") return;
      GLint program = 0, active = 0;
      glGetIntegerv(GL_CURRENT_PROGRAM, &program);
      glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
      glActiveTexture(GL_TEXTURE15);
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit15);
      glActiveTexture(static_cast<GLenum>(active));
      glGetUniformiv(static_cast<GLuint>(program),
                     glGetUniformLocation(static_cast<GLuint>(program), "inertiaField"), &sampler);
    };
    constexpr int kInputWidth = 400, kInputHeight = 100;
    kiv::host::InputTexture input(kInputWidth, kInputHeight);
    for (int frame = 0; frame < c.frames; ++frame) {
      const float shift = 0.01f * static_cast<float>(std::max(0, frame - 2));
      input.Upload(BodyPicture(kInputWidth, kInputHeight, shift, true));
      ASSERT_EQ(instance.Frame(input, 3.0 + kStep * frame), ffgl::kSuccess);
    }

    std::uint8_t pixel[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, instance.Output().Framebuffer());
    glReadPixels(c.width / 2, c.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    EXPECT_EQ(pixel[0], c.prefilter ? 255 : 0) << "fxInertiaPre";
    if (!c.prefilter) {
      EXPECT_EQ(unit15, 0) << "no inertia field bound";
      continue;
    }
    EXPECT_EQ(sampler, 15);
    EXPECT_EQ(unit15, static_cast<GLint>(fx.FieldTargets().inertiaField.Texture()));

    const Image phys = kiv::test::ReadTarget(fx.FieldTargets().physics.ReadField());
    const Image inertia = kiv::test::ReadTarget(fx.FieldTargets().inertiaField);
    const float aspYX = static_cast<float>(c.height) / static_cast<float>(c.width);
    Image expected(inertia.width, inertia.height);
    float strongest = 0.0f;
    for (int y = 0; y < inertia.height; ++y) {
      for (int x = 0; x < inertia.width; ++x) {
        expected.at(x, y) = kiv::fieldref::inertiaTexel(phys, inertia.centre(x, y), aspYX);
        strongest = std::max(strongest, std::fabs(expected.at(x, y).r));
      }
    }
    const auto difference = kiv::test::Compare(inertia, expected);
    EXPECT_LE(difference.max, 1e-4f) << difference;
    EXPECT_GT(strongest, 1e-3f) << "there is a displacement to filter";
  }
}

}  // namespace
