// Motion detection: the motion field pass and the motion history (reveal field) against
// their formulas frame by frame, a still picture giving no motion anywhere (motion field,
// reveal field, body velocity), and a trail that fades by "Motion_Decay" per sixtieth of a
// second once the picture stops.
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

// Pictures for the motion history: in A (x 10..39) an opaque grey whose luminance steps by
// 0.1 every frame, above the threshold of 0.074 ("Motion_Sens" 0.6) but below twice it; in
// B (x 60..89) a black block that appears and vanishes, a change of alpha alone; in C
// (x 120..159) a grey that changes by 0.04, below the threshold. From frame 5 on the
// picture stands still and only the trail, spreading and fading, is left.
std::vector<std::uint8_t> HistoryPicture(int frame) {
  const int phase = std::min(frame, 5) % 2;
  return kiv::test::Picture(kWidth, kHeight, [phase](int x, int) {
    if (x >= 10 && x < 40) {
      const float grey = phase ? 0.4f : 0.3f;
      return Pixel{grey, grey, grey, 1.0f};
    }
    if (x >= 60 && x < 90) return Pixel{0.0f, 0.0f, 0.0f, phase ? 1.0f : 0.0f};
    if (x >= 120 && x < 160) {
      const float grey = phase ? 0.54f : 0.5f;
      return Pixel{grey, grey, grey, 1.0f};
    }
    return Pixel{0.6f, 0.2f, 0.1f, 0.0f};
  });
}

TEST(FieldsMotion, RevealFieldFollowsTheFormulas) {
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Motion_Mode", 1.0f);
  const FXBase& fx = instance.Effect();
  kiv::host::InputTexture input(kWidth, kHeight);
  const float thr = kiv::fieldref::historyThreshold(0.6f);
  // An uneven frame rate: the decay follows the step stored the frame before.
  const double steps[] = {1.0 / 30.0, 1.0 / 60.0, 1.0 / 45.0};
  double t = 30.0;
  float strongestRaw[3] = {0.0f, 0.0f, 0.0f};  // in A, B and C while moving
  for (int frame = 0; frame < 9; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    const Image previousTrail =
        frame > 0 ? kiv::test::ReadTarget(kiv::test::ReadHalf(fx.RevealFieldTargets()))
                  : Image(kWidth, kHeight);  // made cleared on the first frame
    const float decay = kiv::fieldref::timeDecay(0.92f, fx.FrameStepSeconds());
    input.Upload(HistoryPicture(frame));
    t += steps[frame % 3];
    ASSERT_EQ(instance.Frame(input, t), ffgl::kSuccess);

    // Both halves of the stabilised input: this frame's picture and the one before.
    const kiv::TargetPair& stab = fx.StabInputTargets();
    const Image current = kiv::test::ReadTarget(stab.half[stab.read]);
    const Image previous = kiv::test::ReadTarget(stab.half[stab.read ^ 1]);
    const Image reveal = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.RevealFieldTargets()));
    ASSERT_EQ(reveal.width, kWidth);
    ASSERT_EQ(reveal.height, kHeight);
    const float warm = frame >= 2 ? 1.0f : 0.0f;
    const kiv::fieldref::Vec2 texel{1.0f / kWidth, 1.0f / kHeight};
    const Image expected = kiv::fieldref::runPass(kWidth, kHeight, [&](kiv::fieldref::Vec2 uv) {
      return kiv::fieldref::historyTexel(current, previous, previousTrail, uv, texel, thr, decay,
                                         warm);
    });
    const auto difference = kiv::test::Compare(reveal, expected);
    EXPECT_LE(difference.max, 1.01f / 255.0f) << difference;
    if (frame == 8) {
      EXPECT_EQ(Max(reveal, &Rgba::g), 0.0f) << "no motion once still";
      EXPECT_GT(Max(reveal, &Rgba::r), 0.3f) << "a trail is left to fade";
    }
    if (frame < 5) {
      const int centres[3] = {25, 75, 140};
      for (int r = 0; r < 3; ++r)
        strongestRaw[r] = std::max(strongestRaw[r], reveal.at(centres[r], kHeight / 2).g);
    }
  }
  EXPECT_EQ(strongestRaw[0], 1.0f) << "a luminance change above the threshold";
  EXPECT_EQ(strongestRaw[1], 1.0f) << "a change of alpha alone";
  EXPECT_EQ(strongestRaw[2], 0.0f) << "a change below the threshold";
}

}  // namespace
