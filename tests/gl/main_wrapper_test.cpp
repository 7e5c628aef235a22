// The generic main wrapper at run time, around probe effects whose physics and reveal fields
// hold known contents: the inertia displacement of the effect's coordinate, the motion
// reveal's blend with the input, and the studio relief before it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/field_reference.h"
#include "support/pipeline_harness.h"
#include "support/relief_reference.h"
#include "support/wrapper_probe.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::fieldref::Vec2;
using kiv::test::Pixel;
using kiv::test::WrapperInstance;

using Bytes = std::vector<std::uint8_t>;

Rgba OutputAt(const Bytes& pixels, int width, int x, int y) {
  const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// ---- Inertia

// The effect draws how far its coordinate was moved, in picture units, times ten plus a half.
constexpr const char* kShiftProbe =
    "void main()\n{\n\tfragColor = vec4( ( i_uv - fxUV0 ) / maxUV * 10.0 + 0.5, 0.0, 1.0 );\n}\n";

// Where the wrapper moves the effect's coordinate: minus the spring displacement low-passed
// over nine taps (a disc of 0.04 picture heights), limited to a length of 0.02, faded out
// between lengths 0.0015 and 0.005 (of the unlimited length), times "Inertia".
Vec2 InertiaShift(const Image& phys, Vec2 uv0, float aspectYX, float inertia) {
  if (!(inertia > 0.0f)) return {};
  Vec2 sum;
  for (const kiv::fieldref::InertiaTap& tap : kiv::fieldref::inertiaTaps(aspectYX)) {
    const Rgba s = kiv::fieldref::sampleLinear(phys, kiv::fieldref::clamp01(uv0 + tap.offset));
    sum = sum + Vec2{s.b, s.a} * tap.weight;
  }
  Vec2 dm = sum * 0.1f;
  const float length = kiv::fieldref::length(dm);
  if (length > 0.02f) dm = dm * (0.02f / length);
  dm = dm * kiv::fieldref::smoothstep(0.0015f, 0.005f, length);
  return dm * -inertia;
}

TEST(MainWrapper, InertiaMovesTheEffectsCoordinate) {
  struct Case {
    const char* name;
    float inertia;
    Vec2 displacement;  // of the whole spring field; a zero one varies across it
  } const cases[] = {
      {"0.01 to the right", 1.0f, {0.01f, 0.0f}},
      {"below the dead zone", 1.0f, {0.001f, 0.0005f}},
      {"inside the fade", 1.0f, {0.003f, -0.002f}},
      {"limited to 0.02, Inertia 2", 2.0f, {0.03f, 0.04f}},
      {"Inertia 0", 0.0f, {-0.005f, 0.005f}},
      {"varying across the picture", 1.5f, {0.0f, 0.0f}},
  };
  // 128 x 16 in a 160 x 20 texture: maxUV 0.8 both ways; field 480 x 60.
  constexpr int kWidth = 128, kHeight = 16;
  WrapperInstance instance(kWidth, kHeight, kShiftProbe);
  ASSERT_TRUE(instance.Ready());
  kiv::test::WrapperProbe& effect = instance.Effect();
  effect.Set("Edge_Smooth", 0.0f);
  kiv::host::InputTexture input(kWidth, kHeight, 160, 20);
  input.Upload(kiv::test::Picture(kWidth, kHeight, [](int, int) { return Pixel{}; }));

  double t = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    effect.Set("Inertia", c.inertia);
    effect.physics = kiv::test::Pattern(480, 60, [&](Vec2 uv) {
      if (c.displacement.x != 0.0f || c.displacement.y != 0.0f) {
        return Rgba{0.3f, -0.2f, c.displacement.x, c.displacement.y};
      }
      return Rgba{0.0f, 0.0f, 0.03f * std::sin(6.0f * uv.x), 0.01f * std::cos(9.0f * uv.y)};
    });
    ASSERT_EQ(instance.Frame(input, t += 1.0 / 60.0), ffgl::kSuccess);
    // The field as it was stored (half floats).
    const Image phys = kiv::test::ReadTarget(effect.FieldTargets().physics.ReadField());
    const Bytes pixels = instance.Output().ReadPixels();
    int off = 0;
    float largest = 0.0f;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Vec2 uv0{(x + 0.5f) / kWidth, (y + 0.5f) / kHeight};
        const Vec2 shift = InertiaShift(phys, uv0, static_cast<float>(kHeight) / kWidth, c.inertia);
        largest = std::max(largest, kiv::fieldref::length(shift));
        const Rgba got = OutputAt(pixels, kWidth, x, y);
        const float want[2] = {shift.x * 10.0f + 0.5f, shift.y * 10.0f + 0.5f};
        const float have[2] = {got.r, got.g};
        for (int k = 0; k < 2; ++k) {
          if (std::fabs(have[k] - want[k]) > 1.0f / 255.0f && ++off <= 3) {
            ADD_FAILURE() << "pixel " << x << ", " << y << " axis " << k << ": moved "
                          << (have[k] - 0.5f) / 10.0f << ", expected " << (want[k] - 0.5f) / 10.0f;
          }
        }
      }
    }
    EXPECT_EQ(off, 0);
    if (c.displacement.x == 0.01f) {
      EXPECT_NEAR(largest, 0.01f, 1e-5f);
    }
    if (c.inertia == 2.0f) {
      EXPECT_NEAR(largest, 0.04f, 1e-5f);
    }
  }
}

// ---- Motion reveal and studio relief

// The effect's own colour, premultiplied: where the reveal shows it and the relief lights it.
constexpr Rgba kEffect{0.1f, 0.6f, 0.2f, 0.8f};
constexpr const char* kColourProbe =
    "void main()\n{\n\tfragColor = vec4( 0.1, 0.6, 0.2, 0.8 );\n}\n";

// The reveal field covers the whole input texture; its trail rises from 0 at the left of the
// texture to 1 at its right.
Image RevealRamp(int width, int height) {
  return kiv::test::Pattern(width, height, [](Vec2 uv) { return Rgba{uv.x, 0.0f, 0.0f, 1.0f}; });
}

// Where "Motion_Mode" is on and "Motion" above 0.001: mix( input, effect,
// mix( 1, smoothstep( 0.02, 0.5, trail at i_uv ), Motion ) ); otherwise the effect.
Rgba Revealed(const Rgba& input, const Rgba& effect, float trail, float motionMode, float motion) {
  if (!(motionMode > 0.5f && motion > 0.001f)) return effect;
  const float k = kiv::fieldref::mix(1.0f, kiv::fieldref::smoothstep(0.02f, 0.5f, trail), motion);
  return {kiv::fieldref::mix(input.r, effect.r, k), kiv::fieldref::mix(input.g, effect.g, k),
          kiv::fieldref::mix(input.b, effect.b, k), kiv::fieldref::mix(input.a, effect.a, k)};
}

TEST(MainWrapper, MotionRevealShowsTheEffectWhereTheTrailIs) {
  struct Case {
    float motionMode, motion;
  } const cases[] = {{1.0f, 1.0f}, {1.0f, 0.4f}, {0.0f, 1.0f}, {1.0f, 0.0005f}};
  // 64 x 16 in a 128 x 32 texture: i_uv runs over the texture's lower-left quarter.
  constexpr int kWidth = 64, kHeight = 16, kHardwareWidth = 128, kHardwareHeight = 32;
  WrapperInstance instance(kWidth, kHeight, kColourProbe);
  ASSERT_TRUE(instance.Ready());
  kiv::test::WrapperProbe& effect = instance.Effect();
  effect.Set("Inertia", 0.0f);
  effect.reveal = RevealRamp(kHardwareWidth, kHardwareHeight);
  kiv::host::InputTexture input(kWidth, kHeight, kHardwareWidth, kHardwareHeight);
  const Rgba picture{0.8f, 0.3f, 0.5f, 1.0f};
  input.Upload(kiv::test::Picture(kWidth, kHeight, [&](int, int) {
    return Pixel{picture.r, picture.g, picture.b, picture.a};
  }));

  double t = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Motion_Mode " << c.motionMode << ", Motion " << c.motion);
    effect.Set("Motion_Mode", c.motionMode);
    effect.Set("Motion", c.motion);
    ASSERT_EQ(instance.Frame(input, t += 1.0 / 60.0), ffgl::kSuccess);
    const Image reveal = kiv::test::ReadTarget(kiv::test::ReadHalf(effect.RevealFieldTargets()));
    ASSERT_EQ(reveal.width, kHardwareWidth);
    const Bytes pixels = instance.Output().ReadPixels();
    int off = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Vec2 iuv{(x + 0.5f) / kHardwareWidth, (y + 0.5f) / kHardwareHeight};
        const float trail = kiv::fieldref::sampleLinear(reveal, iuv).r;
        const Rgba want = Revealed(picture, kEffect, trail, c.motionMode, c.motion);
        const Rgba got = OutputAt(pixels, kWidth, x, y);
        const float d = std::max({std::fabs(got.r - want.r), std::fabs(got.g - want.g),
                                  std::fabs(got.b - want.b), std::fabs(got.a - want.a)});
        if (d > 1.5f / 255.0f && ++off <= 3) {
          ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got.r << " " << got.g << " "
                        << got.b << " " << got.a << ", expected " << want.r << " " << want.g << " "
                        << want.b << " " << want.a;
        }
      }
    }
    EXPECT_EQ(off, 0);
  }
}

// The studio relief lights the effect's colour with the mask field of an alpha-keyed disc,
// and the motion reveal then blends that with the input: relief first.
TEST(MainWrapper, StudioReliefThenMotionReveal) {
  struct Case {
    float studio, motionMode;
  } const cases[] = {{0.8f, 0.0f}, {1.0f, 1.0f}, {0.0005f, 0.0f}};
  constexpr int kWidth = 120, kHeight = 60;  // field 480 x 240: 4 x 4 texels a pixel
  WrapperInstance instance(kWidth, kHeight, kColourProbe, 1);
  ASSERT_TRUE(instance.Ready());
  kiv::test::WrapperProbe& effect = instance.Effect();
  effect.Set("Inertia", 0.0f);
  effect.Set("Edge_Smooth", 0.0f);
  constexpr Vec2 kVelocity{0.2f, -0.1f};
  effect.physics = kiv::test::Pattern(480, 240, [&](Vec2) {
    return Rgba{kVelocity.x, kVelocity.y, 0.0f, 0.0f};
  });
  effect.reveal = RevealRamp(kWidth, kHeight);
  kiv::host::InputTexture input(kWidth, kHeight);
  const Bytes bytes = kiv::test::Picture(kWidth, kHeight, [](int x, int y) {
    const float d = std::hypot(x + 0.5f - 60.0f, y + 0.5f - 30.0f);
    return Pixel{0.9f, 0.5f, 0.2f, kiv::fieldref::clamp((22.0f - d) / 3.0f, 0.0f, 1.0f)};
  });
  input.Upload(bytes);
  const Image picture = kiv::test::ToImage(bytes, kWidth, kHeight);

  double t = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "Studio_3D " << c.studio << ", Motion_Mode " << c.motionMode);
    effect.Set("Studio_3D", c.studio);
    effect.Set("Motion_Mode", c.motionMode);
    ASSERT_EQ(instance.Frame(input, t += 1.0 / 60.0), ffgl::kSuccess);
    const Image field = kiv::test::ReadTarget(kiv::test::ReadHalf(effect.FieldTargets().maskField));
    const bool revealed = c.motionMode > 0.5f;
    const Image reveal =
        revealed ? kiv::test::ReadTarget(kiv::test::ReadHalf(effect.RevealFieldTargets()))
                 : Image();
    kiv::reliefref::Scene scene;
    scene.field = &field;
    scene.fieldTexel = {1.0f / 480.0f, 1.0f / 240.0f};
    scene.bodyVel = [&](Vec2) { return kVelocity; };
    scene.srcPM = [&](Vec2 p) {
      return kiv::fieldref::sampleLinear(picture, kiv::fieldref::clamp01(p));
    };
    scene.resolution = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    scene.time = effect.Clock().Time();

    const Bytes pixels = instance.Output().ReadPixels();
    int checked = 0, lit = 0, off = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Vec2 uv0{(x + 0.5f) / kWidth, (y + 0.5f) / kHeight};
        Rgba want = kEffect;
        if (c.studio > 0.001f) {
          want = kiv::reliefref::make3DPM(scene, kEffect, uv0, 0.9f * c.studio, 0.6f * c.studio,
                                          0.7f * c.studio);
        }
        // Relief colours above the alpha are not valid premultiplied colour; what a frame
        // makes of them is not this test's matter.
        if (std::max({want.r, want.g, want.b}) > want.a + 1.0f / 255.0f) continue;
        const Rgba input = kiv::fieldref::sampleLinear(picture, uv0);
        if (revealed) {
          want = Revealed(input, want, kiv::fieldref::sampleLinear(reveal, uv0).r, 1.0f, 1.0f);
        }
        const Rgba got = OutputAt(pixels, kWidth, x, y);
        const float d = std::max({std::fabs(got.r - want.r), std::fabs(got.g - want.g),
                                  std::fabs(got.b - want.b), std::fabs(got.a - want.a)});
        ++checked;
        if (std::fabs(want.g - kEffect.g) > 0.05f) ++lit;
        if (d > 3.0f / 255.0f && ++off <= 3) {
          ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got.r << " " << got.g << " "
                        << got.b << " " << got.a << ", expected " << want.r << " " << want.g << " "
                        << want.b << " " << want.a;
        }
      }
    }
    EXPECT_EQ(off, 0);
    EXPECT_GT(checked, kWidth * kHeight / 2);
    if (c.studio > 0.001f) {
      EXPECT_GT(lit, 500) << "pixels the relief changes";
    }
  }
}

}  // namespace
