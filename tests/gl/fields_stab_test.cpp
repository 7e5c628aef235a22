// Temporal stabilisation of the input picture and of the mask field, against the CPU
// formulas: the blend floor from "Edge_Smooth" and the frame step, the jump to the new
// alpha where the edge really moved, and the colour kept where the key dropped out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/field_reference.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::test::DirectInstance;
using kiv::test::Pixel;

constexpr int kWidth = 240, kHeight = 16;  // field 480 x 32
// RGBA8 rounding of the stored result, plus a little for the filter arithmetic.
constexpr float kByteTolerance = 1.2f / 255.0f;
constexpr float kHalfFloatTolerance = 2e-3f;

// Seven bands across the picture, each a way the alpha can change between two frames:
// A flickers up by 13 steps; B's edge moves (1 to 0.5); C stays empty; D's key drops out
// (alpha 3 / 255) with another colour; E and F change by 0.2 and 0.3, inside the band where
// the blend moves from the floor towards the new value; G drops to about 0.1, still enough
// coverage to show this frame's colour.
constexpr int kBands = 7;
int BandOf(int x) { return x * kBands / kWidth; }

Pixel Before(int x, int) {
  switch (BandOf(x)) {
    case 0:
      return {0.8f, 0.3f, 0.2f, 200 / 255.0f};
    case 1:
      return {0.1f, 0.9f, 0.5f, 1.0f};
    case 2:
      return {0.5f, 0.5f, 0.5f, 0.0f};
    case 3:
      return {1.0f, 0.0f, 0.0f, 1.0f};
    case 4:
      return {0.3f, 0.6f, 0.9f, 150 / 255.0f};
    case 5:
      return {0.9f, 0.9f, 0.3f, 100 / 255.0f};
    default:
      return {0.9f, 0.2f, 0.1f, 1.0f};
  }
}

Pixel After(int x, int y) {
  Pixel p = Before(x, y);
  switch (BandOf(x)) {
    case 0:
      p.a = 213 / 255.0f;
      break;
    case 1:
      p.a = 128 / 255.0f;
      break;
    case 3:
      p = {0.0f, 0.0f, 1.0f, 3 / 255.0f};
      break;
    case 4:
      p.a = 201 / 255.0f;
      break;
    case 5:
      p.a = 177 / 255.0f;
      break;
    case 6:
      p = {0.1f, 0.3f, 1.0f, 26 / 255.0f};
      break;
    default:
      break;
  }
  return p;
}

struct StabCase {
  const char* name;
  float edgeSmooth;
  double step;      // host time between the first frames
  double lastStep;  // host time before the third frame
};

TEST(FieldsStabilisation, FollowsTheFormulasOnTheThirdFrame) {
  const StabCase cases[] = {
      {"Edge_Smooth 0.8 at 60 fps", 0.8f, 1.0 / 60.0, 1.0 / 60.0},
      {"Edge_Smooth 0.8 at 30 fps", 0.8f, 1.0 / 30.0, 1.0 / 30.0},
      // The floor comes from the step stored the frame before, not this frame's.
      {"Edge_Smooth 0.8, 60 fps then one frame at 30", 0.8f, 1.0 / 60.0, 1.0 / 30.0},
      {"Edge_Smooth 1 at 60 fps", 1.0f, 1.0 / 60.0, 1.0 / 60.0},
      {"Edge_Smooth 0", 0.0f, 1.0 / 60.0, 1.0 / 60.0},
  };
  const auto before = kiv::test::Picture(kWidth, kHeight, Before);
  const auto after = kiv::test::Picture(kWidth, kHeight, After);
  const Image afterImage = kiv::test::ToImage(after, kWidth, kHeight);

  for (const StabCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectInstance instance(kWidth, kHeight);
    ASSERT_TRUE(instance.Ready());
    instance.Effect().Set("Edge_Smooth", c.edgeSmooth);
    kiv::host::InputTexture input(kWidth, kHeight);
    const double t0 = 20.0;

    // Two warm-up frames, then the changed picture.
    input.Upload(before);
    ASSERT_EQ(instance.Frame(input, t0), ffgl::kSuccess);
    ASSERT_EQ(instance.Frame(input, t0 + c.step), ffgl::kSuccess);
    const FXBase& fx = instance.Effect();
    const bool stabilised = c.edgeSmooth > 0.001f;
    ASSERT_EQ(fx.StabInputTargets().half[0].Exists(), stabilised);
    const Image previousInput =
        stabilised ? kiv::test::ReadTarget(kiv::test::ReadHalf(fx.StabInputTargets())) : Image();
    const Image previousField =
        kiv::test::ReadTarget(kiv::test::ReadHalf(fx.FieldTargets().maskField));

    input.Upload(after);
    ASSERT_EQ(instance.Frame(input, t0 + c.step + c.lastStep), ffgl::kSuccess);
    // The floor comes from the step stored by the frame before.
    const float step = kiv::fieldref::physicsFrameStep(t0, t0 + c.step);
    ASSERT_FLOAT_EQ(fx.FrameStepSeconds(),
                    kiv::fieldref::physicsFrameStep(t0 + c.step, t0 + c.step + c.lastStep));

    if (stabilised) {
      const float amin = kiv::fieldref::stabAmin(c.edgeSmooth, step);
      const Image actual = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.StabInputTargets()));
      ASSERT_EQ(actual.width, kWidth);
      ASSERT_EQ(actual.height, kHeight);
      Image expected(kWidth, kHeight);
      for (std::size_t i = 0; i < expected.texels.size(); ++i) {
        expected.texels[i] = kiv::fieldref::stabInputTexel(afterImage.texels[i],
                                                           previousInput.texels[i], amin, 1.0f);
      }
      const auto difference = kiv::test::Compare(actual, expected);
      EXPECT_LE(difference.max, kByteTolerance) << difference;
      // Flicker moves the stored alpha by the floor only; a real move is taken at once;
      // changes of 0.2 and 0.3 by the floor plus smoothstep( 0.1, 0.45, change ).
      const int y = kHeight / 2;
      auto at = [&](int band) { return actual.at(band * kWidth / kBands + 17, y); };
      auto blend = [amin](float change) {
        return std::min(1.0f, amin + kiv::fieldref::smoothstep(0.1f, 0.45f, change));
      };
      EXPECT_NEAR(at(0).a * 255.0f, 200.0f + amin * 13.0f, 0.6f);
      EXPECT_NEAR(at(1).a * 255.0f, 128.0f, 0.6f);
      EXPECT_NEAR(at(3).a * 255.0f, 3.0f, 0.6f);
      EXPECT_GT(at(3).r, at(3).b) << "colour from the previous frame";
      EXPECT_NEAR(at(4).a * 255.0f, 150.0f + blend(51 / 255.0f) * 51.0f, 0.6f);
      EXPECT_NEAR(at(5).a * 255.0f, 100.0f + blend(77 / 255.0f) * 77.0f, 0.6f);
      EXPECT_NEAR(at(6).a * 255.0f, 26.0f, 0.6f);
      EXPECT_GT(at(6).b, at(6).r) << "this frame's colour";
    }

    // The field stabilisation runs whatever "Edge_Smooth" is: with 0 it passes through.
    const float fieldAmin = kiv::fieldref::fieldStabAmin(c.edgeSmooth, step);
    const Image raw = kiv::test::ReadTarget(fx.FieldTargets().maskRaw);
    const Image field = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.FieldTargets().maskField));
    Image expected(raw.width, raw.height);
    for (std::size_t i = 0; i < expected.texels.size(); ++i) {
      expected.texels[i] =
          kiv::fieldref::stabFieldTexel(raw.texels[i], previousField.texels[i], fieldAmin, 1.0f);
    }
    const auto difference = kiv::test::Compare(field, expected);
    EXPECT_LE(difference.max, kHalfFloatTolerance) << difference;
    // The field did change between the frames, so the comparison says something.
    EXPECT_GT(kiv::test::Compare(raw, previousField).max, 0.2f);
  }
}

// A key that drops out fades to nothing in the 8-bit pair instead of stopping one step
// above zero, which would keep a ghost of the last colour in every later frame.
TEST(FieldsStabilisation, AFadingKeyReachesZero) {
  constexpr int kFadeFrames = 40;
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Edge_Smooth", 0.8f);
  kiv::host::InputTexture input(kWidth, kHeight);
  const auto faint = kiv::test::Picture(kWidth, kHeight, [](int, int) {
    return Pixel{0.9f, 0.8f, 0.7f, 10 / 255.0f};
  });
  const auto empty = kiv::test::Picture(kWidth, kHeight, [](int, int) {
    return Pixel{0.0f, 0.0f, 0.0f, 0.0f};
  });
  double t = 5.0;
  input.Upload(faint);
  for (int i = 0; i < 3; ++i, t += 1.0 / 60.0) ASSERT_EQ(instance.Frame(input, t), ffgl::kSuccess);
  input.Upload(empty);
  for (int i = 0; i < kFadeFrames; ++i, t += 1.0 / 60.0) {
    ASSERT_EQ(instance.Frame(input, t), ffgl::kSuccess);
  }
  const Image stored =
      kiv::test::ReadTarget(kiv::test::ReadHalf(instance.Effect().StabInputTargets()));
  float highest = 0.0f;
  for (const Rgba& texel : stored.texels)
    highest = std::max({highest, texel.r, texel.g, texel.b, texel.a});
  EXPECT_EQ(highest, 0.0f) << "the faded key left " << highest * 255.0f << " / 255 behind";
}

}  // namespace
