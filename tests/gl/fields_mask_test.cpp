// The mask field after one frame: mask modes, the luma key and the box reduction of
// the input to 480 columns, against the CPU formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "support/field_reference.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::test::DirectInstance;
using kiv::test::Pixel;

// Half floats hold about three decimal digits.
constexpr float kHalfFloatTolerance = 2e-3f;

struct MaskCase {
  const char* name;
  float scope;       // "Scope": 0 Full Frame, 1 Person
  float maskSource;  // "Mask_Source", sent as set
  Pixel pixel;       // the whole picture
  float coverage;    // r (and g, b) the field must hold
};

TEST(FieldsMask, ModesAndLumaKeyOnUniformPictures) {
  const MaskCase cases[] = {
      {"alpha key, opaque", 1, 0, {0.6f, 0.6f, 0.6f, 1.0f}, 1.0f},
      {"alpha key, transparent", 1, 0, {0.6f, 0.6f, 0.6f, 0.0f}, 0.0f},
      {"alpha key, half alpha", 1, 0, {0.2f, 0.7f, 0.4f, 0.5f}, 0.5f},
      {"luma key, luminance 0.08", 1, 1, {0.08f, 0.08f, 0.08f, 1.0f}, 0.0f},
      // Bytes (30, 31, 30): luminance 0.11995.
      {"luma key, luminance 0.12", 1, 1, {30 / 255.0f, 31 / 255.0f, 30 / 255.0f, 1.0f}, 0.5f},
      {"luma key, luminance 0.16", 1, 1, {0.16f, 0.16f, 0.16f, 1.0f}, 1.0f},
      {"luma key keys the straight colour", 1, 1, {0.16f, 0.16f, 0.16f, 0.5f}, 1.0f},
      {"full frame", 0, 0, {0.02f, 0.02f, 0.02f, 0.3f}, 1.0f},
      {"full frame overrides the luma key", 0, 1, {0.02f, 0.02f, 0.02f, 0.3f}, 1.0f},
      {"mask mode 1.6 acts as 2", 1, 1.6f, {0.02f, 0.02f, 0.02f, 0.3f}, 1.0f},
      {"mask mode 0.4 acts as 0", 1, 0.4f, {0.02f, 0.02f, 0.02f, 0.3f}, 0.3f},
  };
  // 240 x 16 gives a 480 x 32 field: small, and every texel sees the same picture.
  constexpr int kWidth = 240, kHeight = 16;
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  kiv::host::InputTexture input(kWidth, kHeight);
  instance.Effect().Set("Luma_Key", 0.12f);
  double t = 1.0;
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    instance.Effect().Set("Scope", c.scope);
    instance.Effect().Set("Mask_Source", c.maskSource);
    const auto bytes = kiv::test::Picture(kWidth, kHeight, [&](int, int) { return c.pixel; });
    input.Upload(bytes);
    ASSERT_EQ(instance.Frame(input, t += 1.0 / 60.0), ffgl::kSuccess);

    // The formula on the picture as the GPU holds it.
    const Rgba sample = kiv::test::ToImage(bytes, kWidth, kHeight).at(0, 0);
    const float mode = c.scope < 0.5f ? 2.0f : c.maskSource;
    const auto formula = kiv::fieldref::maskSample(sample, mode, 0.12f);
    EXPECT_NEAR(formula.mask, c.coverage, 0.01f) << "the case's own expectation";

    const Image field = kiv::test::ReadTarget(instance.Effect().FieldTargets().maskRaw);
    ASSERT_EQ(field.width, 480);
    ASSERT_EQ(field.height, 32);
    int off = 0;
    for (const Rgba& texel : field.texels) {
      const bool ok = std::fabs(texel.r - formula.mask) <= kHalfFloatTolerance &&
                      std::fabs(texel.g - formula.mask) <= kHalfFloatTolerance &&
                      std::fabs(texel.b - formula.mask) <= kHalfFloatTolerance &&
                      std::fabs(texel.a - formula.lumaAlpha) <= kHalfFloatTolerance;
      off += ok ? 0 : 1;
    }
    EXPECT_EQ(off, 0) << "texels off; first texel " << field.texels[0].r << " " << field.texels[0].g
                      << " " << field.texels[0].b << " " << field.texels[0].a << ", expected "
                      << formula.mask << " and luma " << formula.lumaAlpha;
  }
}

// Two input pixels per field texel; the subject's edge runs through the middle of
// field column 240, so that texel is half covered.
TEST(FieldsMask, HalfCoveredTexelAndBoxReduction) {
  constexpr int kWidth = 960, kHeight = 32;  // field 480 x 16
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  kiv::host::InputTexture input(kWidth, kHeight);
  const auto bytes = kiv::test::Picture(kWidth, kHeight, [](int x, int y) {
    const float shade = 0.2f + 0.6f * static_cast<float>(y) / kHeight;
    return Pixel{shade, 0.5f, 1.0f - shade, x <= 480 ? 1.0f : 0.0f};
  });
  input.Upload(bytes);
  ASSERT_EQ(instance.Frame(input, 1.0), ffgl::kSuccess);

  const Image field = kiv::test::ReadTarget(instance.Effect().FieldTargets().maskRaw);
  ASSERT_EQ(field.width, 480);
  ASSERT_EQ(field.height, 16);
  const Image picture = kiv::test::ToImage(bytes, kWidth, kHeight);
  const kiv::fieldref::Vec2 texel{1.0f / 480.0f, 1.0f / 16.0f};
  for (int y = 0; y < field.height; ++y) {
    SCOPED_TRACE(testing::Message() << "row " << y);
    EXPECT_NEAR(field.at(239, y).r, 1.0f, kHalfFloatTolerance);
    EXPECT_NEAR(field.at(240, y).r, 0.5f, kHalfFloatTolerance);
    EXPECT_NEAR(field.at(241, y).r, 0.0f, kHalfFloatTolerance);
    for (int x = 0; x < field.width; ++x) {
      const Rgba expected =
          kiv::fieldref::maskTexel(picture, field.centre(x, y), texel, {1.0f, 1.0f}, 0.0f, 0.12f);
      ASSERT_NEAR(field.at(x, y).r, expected.r, kHalfFloatTolerance) << "column " << x;
      ASSERT_NEAR(field.at(x, y).a, expected.a, kHalfFloatTolerance) << "column " << x;
    }
  }
}

}  // namespace
