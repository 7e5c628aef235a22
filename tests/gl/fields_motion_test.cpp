// Motion detection: the motion field pass against its formula frame by frame, a still
// picture giving no motion anywhere (motion field, reveal field, body velocity), and
// a trail that fades by "Motion_Decay" per sixtieth of a second once the picture stops.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "support/field_reference.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::test::DirectInstance;
using kiv::test::Pixel;

constexpr int kWidth = 240, kHeight = 16;  // field 480 x 32
// 30 frames per second, so that the decay per frame differs from the parameter.
constexpr double kStep = 1.0 / 30.0;
constexpr float kLumaTolerance = 2.0f / 255.0f;
constexpr float kMotionTolerance = 1e-2f;

// A soft-edged bright block on a transparent background, `offset` pixels to the right.
std::vector<std::uint8_t> Block(int offset) {
  return kiv::test::Picture(kWidth, kHeight, [offset](int x, int y) {
    const float centre = 90.0f + static_cast<float>(offset);
    const float d = std::fabs(static_cast<float>(x) + 0.5f - centre);
    const float alpha = kiv::fieldref::clamp((40.0f - d) / 6.0f, 0.0f, 1.0f);
    return Pixel{0.9f, 0.8f - 0.02f * static_cast<float>(y), 0.5f, alpha};
  });
}

float Max(const Image& image, float Rgba::*channel) {
  float m = 0.0f;
  for (const Rgba& t : image.texels) m = std::max(m, std::fabs(t.*channel));
  return m;
}

float Sum(const Image& image, float Rgba::*channel) {
  return std::accumulate(image.texels.begin(), image.texels.end(), 0.0f,
                         [channel](float s, const Rgba& t) { return s + t.*channel; });
}

// Runs `frames` frames of pictures from `pictureAt`, checking the motion field pass
// against the formula once it is warm, and hands each frame's fields to `look`.
template <typename PictureAt, typename Look>
void RunFrames(DirectInstance& instance, int frames, PictureAt pictureAt, Look look) {
  kiv::host::InputTexture input(kWidth, kHeight);
  const FXBase& fx = instance.Effect();
  const kiv::fieldref::Vec2 fieldTexel{1.0f / 480.0f, 1.0f / 32.0f};
  for (int frame = 0; frame < frames; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    const Image previous =
        frame > 0 ? kiv::test::ReadTarget(kiv::test::ReadHalf(fx.FieldTargets().motionField))
                  : Image();
    const float previousStep = fx.FrameStepSeconds();
    input.Upload(pictureAt(frame));
    ASSERT_EQ(instance.Frame(input, 50.0 + kStep * frame), ffgl::kSuccess);
    const Image motion = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.FieldTargets().motionField));
    if (frame >= 2) {
      // The pass reads the stabilised picture and the framework's defaults
      // ("Motion_Sens" 0.6, "Motion_Decay" 0.92) with the previous frame's step.
      const Image picture = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.StabInputTargets()));
      const float decay = kiv::fieldref::timeDecay(0.92f, previousStep);
      for (int y = 0; y < motion.height; ++y) {
        for (int x = 0; x < motion.width; ++x) {
          const kiv::fieldref::Vec2 uv = motion.centre(x, y);
          const Rgba actual = motion.at(x, y);
          // The GPU filters RGBA8 input at 8-bit precision, so the new luminance is
          // checked on its own; raw motion and the trail then follow from the stored
          // luminance exactly (raw is steep in the luminance change).
          const Rgba formula = kiv::fieldref::motionTexel(picture, previous, uv, fieldTexel,
                                                          {1.0f, 1.0f}, 0.6f, decay, 1.0f);
          const float fadedTrail = kiv::fieldref::motionTexel(picture, previous, uv, fieldTexel,
                                                              {1.0f, 1.0f}, 0.6f, decay, 0.0f)
                                       .r;
          const float raw = kiv::fieldref::motionRaw(actual.b, previous.at(x, y).b, 0.6f, 1.0f);
          ASSERT_NEAR(actual.b, formula.b, kLumaTolerance) << "luminance at " << x << ", " << y;
          ASSERT_NEAR(actual.g, raw, kMotionTolerance) << "raw motion at " << x << ", " << y;
          ASSERT_NEAR(actual.r, std::max(raw, fadedTrail), kMotionTolerance)
              << "trail at " << x << ", " << y;
          ASSERT_EQ(actual.a, 1.0f);
        }
      }
    }
    look(frame, motion);
  }
}

TEST(FieldsMotion, StillPictureGivesNoMotion) {
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Motion_Mode", 1.0f);
  const FXBase& fx = instance.Effect();
  const auto still = Block(0);
  RunFrames(
      instance, 8, [&](int) { return still; },
      [&](int frame, const Image& motion) {
        EXPECT_EQ(Max(motion, &Rgba::g), 0.0f) << "raw motion";
        EXPECT_EQ(Max(motion, &Rgba::r), 0.0f) << "trail";
        const Image reveal = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.RevealFieldTargets()));
        EXPECT_EQ(Max(reveal, &Rgba::r), 0.0f) << "reveal trail";
        const Image phys = kiv::test::ReadTarget(fx.FieldTargets().physics.ReadField());
        EXPECT_LE(std::max(Max(phys, &Rgba::r), Max(phys, &Rgba::g)), 1e-3f) << "body velocity";
        EXPECT_LE(std::max(Max(phys, &Rgba::b), Max(phys, &Rgba::a)), 1e-4f)
            << "spring displacement";
      });
}

TEST(FieldsMotion, MovingPictureLeavesATrailThatFadesOnceStill) {
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Motion_Mode", 1.0f);
  const FXBase& fx = instance.Effect();
  constexpr int kMovingFrames = 6;
  float previousTrail = 0.0f;
  RunFrames(
      instance, 12, [](int frame) { return Block(3 * std::min(frame, kMovingFrames - 1)); },
      [&](int frame, const Image& motion) {
        const float trail = Sum(motion, &Rgba::r);
        if (frame >= 2 && frame < kMovingFrames) {
          EXPECT_GT(Max(motion, &Rgba::g), 0.5f) << "raw motion";
          const Image reveal = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.RevealFieldTargets()));
          EXPECT_GT(Max(reveal, &Rgba::g), 0.5f) << "reveal raw motion";
        }
        if (frame > kMovingFrames) {
          // Still: no new motion, and the trail, spread into its neighbours, keeps 0.92
          // of its sum per sixtieth of a second: 0.92^2 per frame at 30 frames per second.
          EXPECT_EQ(Max(motion, &Rgba::g), 0.0f);
          EXPECT_NEAR(trail / previousTrail, 0.92f * 0.92f, 0.01f);
        }
        previousTrail = trail;
      });
  EXPECT_GT(previousTrail, 1.0f) << "a trail is left to fade";
}

}  // namespace
