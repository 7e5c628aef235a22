#include <gtest/gtest.h>

#include <cmath>

#include "tools/render/demo_subject.h"

namespace kiv::render {
namespace {

struct Coverage {
  long transparent = 0, partial = 0, opaque = 0;
  double centreX = 0.0;  // alpha-weighted, in pixels
};

Coverage Measure(const Image& image) {
  Coverage coverage;
  double weight = 0.0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const int a = image.Row(y)[x * 4 + 3];
      (a == 0 ? coverage.transparent : a == 255 ? coverage.opaque : coverage.partial) += 1;
      coverage.centreX += a * x;
      weight += a;
    }
  }
  coverage.centreX /= weight;
  return coverage;
}

TEST(RenderDemoSubjectTest, IsAFigureWithASoftEdgeOnATransparentGround) {
  const Image image = DrawDemoSubject(320, 180, 0.0);
  const Coverage c = Measure(image);
  EXPECT_GT(c.opaque, 320 * 180 / 40);      // a body of some size
  EXPECT_GT(c.partial, c.opaque / 10);      // a soft edge around it, not a hard cut-out
  EXPECT_GT(c.transparent, 320 * 180 / 2);  // mostly transparent ground
  // The corners are ground, with no colour under them.
  for (const std::uint8_t* corner : {image.Row(0), image.Row(179) + 319 * 4}) {
    EXPECT_EQ(corner[0] | corner[1] | corner[2] | corner[3], 0);
  }
}

TEST(RenderDemoSubjectTest, CrossesTheFrameFastAndRepeatsExactly) {
  const Image a = DrawDemoSubject(320, 180, 0.5);
  EXPECT_EQ(a.pixels, DrawDemoSubject(320, 180, 0.5).pixels);  // a pure function of time
  // In 0.1 s it moves about a tenth of a crossing: the frame width plus the
  // margins (2 x 0.35 heights) over 2.4 s.
  const double expected = 0.1 / kDemoCrossingSeconds * (320.0 + 0.7 * 180.0);
  const double moved = Measure(DrawDemoSubject(320, 180, 0.6)).centreX - Measure(a).centreX;
  EXPECT_NEAR(moved, expected, 0.35 * expected);
  // Limbs swing: the shape changes from frame to frame even where it overlaps.
  EXPECT_NE(a.pixels, DrawDemoSubject(320, 180, 0.5 + 1.0 / 30.0).pixels);
}

}  // namespace
}  // namespace kiv::render
