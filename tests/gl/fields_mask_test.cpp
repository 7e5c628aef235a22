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

// A 1920-pixel-wide input: every field texel covers 4 x 4 input pixels, and its four taps a
// quarter texel from the centre average exactly those. The subject fills the lower-left
// block up to field column 240 and row 8 (both on texel boundaries) and a two-pixel bar in
// the right half of field column 250. The picture sits in a padded, opaque texture.
TEST(FieldsMask, HalfCoveredTexelAndBoxReduction) {
  constexpr int kWidth = 1920, kHeight = 64;  // field 480 x 16
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  kiv::host::InputTexture input(kWidth, kHeight, 2048, 80);
  const auto bytes = kiv::test::Picture(kWidth, kHeight, [](int x, int y) {
    const float shade = 0.2f + 0.6f * static_cast<float>(y) / kHeight;
    const bool subject = (x < 960 && y < 32) || x == 1002 || x == 1003;
    return Pixel{shade, 0.5f, 1.0f - shade, subject ? 1.0f : 0.0f};
  });
  input.Upload(bytes, 0xFFFFFFFFu);
  ASSERT_EQ(instance.Frame(input, 1.0), ffgl::kSuccess);

  const Image field = kiv::test::ReadTarget(instance.Effect().FieldTargets().maskRaw);
  ASSERT_EQ(field.width, 480);
  ASSERT_EQ(field.height, 16);
  const struct {
    int x, y;
    float coverage;
  } pinned[] = {{0, 0, 1.0f},    {239, 7, 1.0f}, {240, 7, 0.0f},  {239, 8, 0.0f}, {250, 3, 0.5f},
                {250, 12, 0.5f}, {249, 3, 0.0f}, {251, 12, 0.0f}, {479, 15, 0.0f}};
  for (const auto& p : pinned) {
    EXPECT_NEAR(field.at(p.x, p.y).r, p.coverage, kHalfFloatTolerance)
        << "texel " << p.x << ", " << p.y;
  }
  Image picture = kiv::test::ToImage(bytes, kWidth, kHeight);
  Image texture(2048, 80, {1.0f, 1.0f, 1.0f, 1.0f});
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) texture.at(x, y) = picture.at(x, y);
  const kiv::fieldref::Vec2 texel{1.0f / 480.0f, 1.0f / 16.0f};
  const kiv::fieldref::Vec2 maxUV{kWidth / 2048.0f, kHeight / 80.0f};
  int off = 0;
  for (int y = 0; y < field.height; ++y) {
    for (int x = 0; x < field.width; ++x) {
      const Rgba expected =
          kiv::fieldref::maskTexel(texture, field.centre(x, y), texel, maxUV, 0.0f, 0.12f);
      const Rgba& got = field.at(x, y);
      if ((std::fabs(got.r - expected.r) > kHalfFloatTolerance ||
           std::fabs(got.a - expected.a) > kHalfFloatTolerance) &&
          ++off <= 3) {
        ADD_FAILURE() << "texel " << x << ", " << y << ": " << got.r << ", " << got.a
                      << " expected " << expected.r << ", " << expected.a;
      }
    }
  }
}

// The soft (g) and wide (b) blurs of a subject with edges along both axes, against the two
// separable passes of the formulas run on the field's own coverage (r, which both passes
// keep as it is).
TEST(FieldsMask, BlursOfASubjectFollowTheFormulas) {
  constexpr int kWidth = 240, kHeight = 40;  // field 480 x 80
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  kiv::host::InputTexture input(kWidth, kHeight);
  input.Upload(kiv::test::Picture(kWidth, kHeight, [](int x, int y) {
    const bool block = x >= 60 && x < 150 && y >= 10 && y < 30;
    const bool bar = x >= 200 && x < 202;
    const bool dot = x >= 20 && x < 23 && y >= 5 && y < 8;
    return Pixel{0.7f, 0.4f, 0.2f, block || bar || dot ? 1.0f : 0.0f};
  }));
  ASSERT_EQ(instance.Frame(input, 1.0), ffgl::kSuccess);

  const Image field = kiv::test::ReadTarget(instance.Effect().FieldTargets().maskRaw);
  ASSERT_EQ(field.width, 480);
  ASSERT_EQ(field.height, 80);
  Image coverage(field.width, field.height);
  for (std::size_t i = 0; i < coverage.texels.size(); ++i) {
    coverage.texels[i] = {field.texels[i].r, 0.0f, 0.0f, field.texels[i].a};
  }
  const kiv::fieldref::Vec2 dx{1.0f / 480.0f, 0.0f}, dy{0.0f, 1.0f / 80.0f};
  const Image horizontal = kiv::fieldref::runPass(480, 80, [&](kiv::fieldref::Vec2 uv) {
    return kiv::fieldref::blurTexel(coverage, uv, dx, 0.0f);
  });
  const Image expected = kiv::fieldref::runPass(480, 80, [&](kiv::fieldref::Vec2 uv) {
    return kiv::fieldref::blurTexel(horizontal, uv, dy, 1.0f);
  });
  const auto difference = kiv::test::Compare(field, expected);
  EXPECT_LE(difference.max, kHalfFloatTolerance) << difference;
}

}  // namespace
