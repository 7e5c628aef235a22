// The torn-strip effect's edges in the main pass, from the effect linked directly: the
// lookup into the pre-pass table (read with a table of the test's own), and the torn rim of
// ragged edges (read against the table the pre-pass made).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/pipeline_harness.h"
#include "support/sorvaneth_reference.h"
#include "support/torn_strip_probe.h"

namespace {

namespace ref = kiv::sorvanethref;
using kiv::test::Pixel;
using kiv::test::TornStripInstance;

constexpr int kTableSize = ref::kTableWidth * ref::kTableRows;

// Everything but the effect's own parameters held still: the whole frame is the subject, no
// stabilisation, inertia or relief.
void Plain(kiv::test::TornStripProbe& effect) {
  const struct {
    const char* name;
    float value;
  } settings[] = {{"Scope", 0.0f},     {"Edge_Smooth", 0.0f}, {"Inertia", 0.0f},
                  {"Studio_3D", 0.0f}, {"Volume_3D", 0.0f},   {"Speed", 0.0f},
                  {"Show", 1.0f},      {"Mix", 1.0f},         {"Background", 0.0f}};
  for (const auto& s : settings) effect.Set(s.name, s.value);
}

std::vector<std::uint8_t> Transparent(int width, int height) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0);
}

int Alpha(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
  return pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3];
}

// Sample c of a table row holds the edge at x = c / 4095, and an edge between two samples is
// the linear mix of both, up to the last pair: a 4096-pixel-wide output puts its last pixel
// halfway between samples 4094 and 4095. Here the lower edge of strip 1 (rows 2 and 3)
// zigzags from sample to sample and ends 0.25, 0.25, 0.75; "Slide" 1 moves the strip right
// so that its content reaches the right border.
TEST(TornStripEdges, LookupInterpolatesBetweenNeighbouringSamples) {
  constexpr int kWidth = 4096, kHeight = 8;
  TornStripInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  kiv::test::TornStripProbe& effect = instance.Effect();
  Plain(effect);
  effect.Set("Strips", 2.0f);
  effect.Set("Slide", 1.0f);
  effect.Set("Background", 1.0f);  // every drawn pixel opaque, whatever the rim

  std::vector<float> table(kTableSize, 0.5f);
  auto row = [&](int r) { return table.begin() + r * ref::kTableWidth; };
  std::fill(row(0), row(1), 2.0f);  // strip 0 lies above the picture: it covers nothing
  for (int c = 0; c < ref::kTableWidth; ++c) row(2)[c] = c % 2 == 0 ? 0.25f : 0.75f;
  row(2)[4093] = 0.25f;
  row(2)[4094] = 0.25f;
  row(2)[4095] = 0.75f;
  std::fill(row(3), row(4), 0.9f);  // upper edge at 0.96 with the extension
  effect.replacementTable = table;

  kiv::host::InputTexture input(kWidth, kHeight);
  input.Upload(Transparent(kWidth, kHeight));
  ASSERT_EQ(instance.Frame(input, 1.0), ffgl::kSuccess);
  const std::vector<std::uint8_t> pixels = instance.Output().ReadPixels();

  const ref::EdgeTable model(table);
  const float ox = ref::slideOffset(1, 0.0f, 0.0f, 1.0f);
  ASSERT_GT(ox, 0.03f) << "strip 1 must reach past the right border";
  int checked = 0, inside = 0, mismatches = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
      const float lower = model.edgeAt(2, u);
      const float xl = u - ox;
      if (std::fabs(v - lower) < 1e-4f || std::fabs(xl - 0.02f) < 1e-4f) continue;
      const bool drawn = lower < v && v < 0.96f && xl > 0.02f && xl < 0.98f;
      ++checked;
      inside += drawn ? 1 : 0;
      if (Alpha(pixels, kWidth, x, y) != (drawn ? 255 : 0) && ++mismatches <= 5) {
        ADD_FAILURE() << "pixel " << x << ", " << y << ": alpha " << Alpha(pixels, kWidth, x, y)
                      << ", lower edge " << lower << (drawn ? ", inside" : ", outside");
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(inside, kWidth);
  EXPECT_GT(checked, kWidth * kHeight * 9 / 10);
  // The last pixel reads halfway between the last two samples: 0.5.
  EXPECT_EQ(Alpha(pixels, kWidth, kWidth - 1, 3), 0) << "row at 0.4375, below the edge";
  EXPECT_EQ(Alpha(pixels, kWidth, kWidth - 1, 4), 255) << "row at 0.5625, above it";
}

// The rim of ragged edges: over a transparent input with the whole frame as the subject the
// strips are nothing but their rim, so the alpha is the rim amount itself,
// 1 - smoothstep( 2 + 5 Tear fbm2( 80 x, si ), 4 + 6 Tear, distance ), with the distance in
// pixels to the nearest edge or end.
TEST(TornStripEdges, RimWidthAndRaggednessFollowTear) {
  constexpr int kWidth = 200, kHeight = 120;
  TornStripInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  kiv::test::TornStripProbe& effect = instance.Effect();
  Plain(effect);
  effect.Set("Strips", 3.0f);
  effect.Set("Slide", 0.5f);
  kiv::host::InputTexture input(kWidth, kHeight);
  input.Upload(Transparent(kWidth, kHeight));

  for (float tear : {0.5f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "Tear " << tear);
    effect.Set("Tear", tear);
    ASSERT_EQ(instance.Frame(input, 1.0), ffgl::kSuccess);
    const std::vector<std::uint8_t> pixels = instance.Output().ReadPixels();
    const ref::EdgeTable table(effect.Table());

    ref::Settings s;
    s.strips = 3.0f;
    s.tear = tear;
    s.slide = 0.5f;
    s.speed = 0.0f;
    s.show = 1.0f;
    s.width = kWidth;
    s.height = kHeight;
    int rim = 0, partial = 0, mismatches = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const ref::Vec2 uv{(x + 0.5f) / kWidth, (y + 0.5f) / kHeight};
        if (ref::nearestEdgePixels(table, s, uv) < 0.01f) continue;
        const ref::StripPixel p = ref::locate(table, s, uv);
        // The ragged inner border is value noise at 80 x along the edge; at a few places
        // its hash of large arguments parts from the model's by an ulp, so allow the noise
        // 0.02 either way (0.1 pixels of border at "Tear" 1).
        float low = 0.0f, high = 0.0f;
        if (p.drawn) {
          const float noise = ref::fbm2({80.0f * uv.x, static_cast<float>(p.hit.si)});
          const float distance = std::fmin(p.ed, p.edx);
          auto rimAmount = [&](float n) {
            return 1.0f - ref::smoothstepf(2.0f + 5.0f * tear * n, 4.0f + 6.0f * tear, distance);
          };
          low = rimAmount(noise - 0.02f);
          high = rimAmount(noise + 0.02f);
        }
        rim += high > 0.0f ? 1 : 0;
        partial += low > 0.05f && high < 0.95f ? 1 : 0;
        const int alpha = Alpha(pixels, kWidth, x, y);
        if ((alpha < low * 255.0f - 2.0f || alpha > high * 255.0f + 2.0f) && ++mismatches <= 5) {
          ADD_FAILURE() << "pixel " << x << ", " << y << ": alpha " << alpha << ", rim amount "
                        << low << " .. " << high << " at " << p.ed << " and " << p.edx
                        << " pixels from the edges";
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(rim, 1000);
    EXPECT_GT(partial, 300) << "pixels inside the rim's fade";
  }
}

}  // namespace
