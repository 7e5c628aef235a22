// The torn-strip effect's two reliefs over a keyed subject, from the effect linked directly:
// "Volume_3D" shades the strips' own colour in the effect's ending, "Studio_3D" lights the
// finished picture in the main wrapper. Both against their formulas on the frame's own mask
// field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/field_reference.h"
#include "support/pipeline_harness.h"
#include "support/relief_reference.h"
#include "support/sorvaneth_reference.h"
#include "support/torn_strip_probe.h"

namespace {

namespace ref = kiv::sorvanethref;
using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::fieldref::Vec2;
using kiv::test::Pixel;

constexpr int kWidth = 160, kHeight = 96;  // field 480 x 288

// An opaque disc with its colours, keyed by alpha on a transparent background.
Pixel Subject(int x, int y) {
  // Distance of the pixel centre from (80, 48), the centre of the 160 x 96 frame; the alpha below
  // is 1 within 31 pixels, 0 beyond 34, and fades over the 3 pixels between, so d = 32.5 gives
  // 0.5.
  const float d = std::hypot(x + 0.5f - 80.0f, y + 0.5f - 48.0f);
  // Red ramps from 0.3 to 0.8 across the frame and green from 0.7 to 0.3 down it, so the shading
  // has colour gradients to act on.
  return {0.3f + 0.5f * x / kWidth, 0.7f - 0.4f * y / kHeight, 0.4f,
          kiv::fieldref::clamp((34.0f - d) / 3.0f, 0.0f, 1.0f)};
}

TEST(TornStripRelief, VolumeShadesTheStripsStudioLightsThePicture) {
  struct Case {
    float volume, studio;
  } const cases[] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.6f}};
  kiv::test::TornStripInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  kiv::test::TornStripProbe& effect = instance.Effect();
  const struct {
    const char* name;
    float value;
  } settings[] = {{"Strips", 2.0f},      {"Tear", 0.0f},   {"Slide", 0.0f},      {"Speed", 0.0f},
                  {"Show", 1.0f},        {"Mono", 0.0f},   {"Background", 0.0f}, {"Mix", 1.0f},
                  {"Edge_Smooth", 0.0f}, {"Inertia", 0.0f}};
  for (const auto& s : settings) effect.Set(s.name, s.value);
  kiv::host::InputTexture input(kWidth, kHeight);
  const std::vector<std::uint8_t> bytes = kiv::test::Picture(kWidth, kHeight, Subject);
  input.Upload(bytes);
  const Image picture = kiv::test::ToImage(bytes, kWidth, kHeight);
  auto srcPM = [&](Vec2 p) {
    return kiv::fieldref::sampleLinear(picture, kiv::fieldref::clamp01(p));
  };

  // Each case advances the time by one 60th of a second, so every Frame call gets a later time
  // than the last.
  double t = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Volume_3D " << c.volume << ", Studio_3D " << c.studio);
    effect.Set("Volume_3D", c.volume);
    effect.Set("Studio_3D", c.studio);
    ASSERT_EQ(instance.Frame(input, t += 1.0 / 60.0), ffgl::kSuccess);
    const Image field = kiv::test::ReadTarget(kiv::test::ReadHalf(effect.FieldTargets().maskField));
    const Image phys = kiv::test::ReadTarget(effect.FieldTargets().physics.ReadField());
    kiv::reliefref::Scene scene;
    scene.field = &field;
    scene.fieldTexel = {1.0f / field.width, 1.0f / field.height};
    scene.bodyVel = [&](Vec2 p) {
      const Rgba v = kiv::fieldref::sampleLinear(phys, kiv::fieldref::clamp01(p));
      return Vec2{v.r, v.g};
    };
    scene.srcPM = srcPM;
    scene.resolution = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    // The reference uses the effect's own clock, so any time-dependent term in the lighting
    // matches the frame just drawn.
    scene.time = effect.Clock().Time();

    const ref::EdgeTable table(effect.Table());
    ref::Settings s;
    s.strips = 2.0f;
    s.tear = 0.0f;
    s.slide = 0.0f;
    s.speed = 0.0f;
    s.show = 1.0f;
    s.width = kWidth;
    s.height = kHeight;
    const std::vector<std::uint8_t> pixels = instance.Output().ReadPixels();
    int checked = 0, shaded = 0, off = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Vec2 uv{(x + 0.5f) / kWidth, (y + 0.5f) / kHeight};
        const ref::Vec2 at{uv.x, uv.y};
        // Pixels within a pixel of an edge are left out, since there the reference and the shader
        // may put them in different strips.
        if (ref::nearestEdgePixels(table, s, at) < 1.0f) continue;
        const ref::StripPixel p = ref::locate(table, s, at);
        if (!ref::rimFree(p, 0.0f)) continue;  // the paper grain is checked elsewhere
        // The effect's ending: the strip shows the input as it is ("Mono" 0) with its
        // coverage; between the strips nothing.
        Rgba fx{0.0f, 0.0f, 0.0f, 0.0f};
        if (p.drawn) {
          const Rgba in = srcPM(uv);
          kiv::reliefref::Vec3 col = kiv::reliefref::straight(in);
          const kiv::reliefref::Vec3 flat = col;
          col = kiv::reliefref::vol3D(scene, col, uv, c.volume);
          // The shaded colour is clamped to 0..1 before it is premultiplied by the input's
          // coverage.
          col = {kiv::fieldref::clamp(col.x, 0.0f, 1.0f), kiv::fieldref::clamp(col.y, 0.0f, 1.0f),
                 kiv::fieldref::clamp(col.z, 0.0f, 1.0f)};
          // Only mostly opaque subject pixels whose colour moved by more than 0.02 count as
          // shaded.
          if (in.a > 0.5f && std::max({std::fabs(col.x - flat.x), std::fabs(col.y - flat.y),
                                       std::fabs(col.z - flat.z)}) > 0.02f) {
            ++shaded;
          }
          fx = kiv::reliefref::premultiplied(col, in.a);
        }
        Rgba want = fx;
        // A "Studio_3D" value of 0.001 or below is treated as off, and the expected pixel stays
        // the effect's ending.
        if (c.studio > 0.001f) {
          // The three lighting strengths scale together with "Studio_3D" at 0.9, 0.6 and 0.7 of
          // it.
          want = kiv::reliefref::make3DPM(scene, fx, uv, 0.9f * c.studio, 0.6f * c.studio,
                                          0.7f * c.studio);
          // Pixels whose lit colour exceeds its alpha by more than one 8-bit step are not valid
          // premultiplied values, so they are skipped rather than compared.
          if (std::max({want.r, want.g, want.b}) > want.a + 1.0f / 255.0f) continue;
          if (std::fabs(want.a - fx.a) > 0.02f || std::fabs(want.g - fx.g) > 0.02f) ++shaded;
        }
        const std::uint8_t* got = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        const float wants[4] = {want.r, want.g, want.b, want.a};
        ++checked;
        for (int k = 0; k < 4; ++k) {
          // The tolerance is 3 of 255 per channel, and only the first three misses are reported.
          if (std::fabs(got[k] - wants[k] * 255.0f) > 3.0f && ++off <= 3) {
            ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << k << ": " << int(got[k])
                          << ", expected " << wants[k] * 255.0f
                          << (p.drawn ? " (in a strip)" : " (between strips)");
          }
        }
      }
    }
    EXPECT_EQ(off, 0);
    // At least a third of the frame, 5120 pixels, must survive the edge and rim filters.
    EXPECT_GT(checked, kWidth * kHeight / 3);
    // Guards against a pass where neither relief changes anything, which the comparison alone
    // would accept.
    EXPECT_GT(shaded, 300) << "pixels the reliefs change";
  }
}

}  // namespace
