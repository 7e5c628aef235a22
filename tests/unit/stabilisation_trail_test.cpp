// Whether the input stabilisation itself leaves rings behind a fast subject with
// a soft edge, worked out on the method as described, and the "Edge_Smooth" the
// looks use so that it does not.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/stabilisation_trail_model.h"
#include "tools/presets/looks.h"

namespace {

using kiv::trailmodel::BlendFloor;
using kiv::trailmodel::Follow;
using kiv::trailmodel::StabilisedRow;

// The figures the description gives for itself.
TEST(StabilisationTrailTest, TheModelGivesTheDescribedFigures) {
  EXPECT_NEAR(BlendFloor(0.8, 1.0 / 60.0), 0.28, 1e-9);
  EXPECT_NEAR(BlendFloor(0.8, 1.0 / 30.0), 1.0 - 0.72 * 0.72, 1e-9);
  EXPECT_NEAR(BlendFloor(1.0, 1.0 / 60.0), 0.1, 1e-9);
  // A flicker of 0.05 moves 28 % of the way; a change of 0.5 is taken at once.
  EXPECT_NEAR(Follow(0.55, 0.5, 0.28), 0.28, 1e-9);
  EXPECT_DOUBLE_EQ(Follow(1.0, 0.5, 0.28), 1.0);
}

// A white disc of radius 120 with a 30-pixel soft edge crosses 1280 x 720 in 5 s,
// its centre from x = 120 to 1160 along y = 360: about 7 pixels a frame at 30 fps.
constexpr int kWidth = 1280;
constexpr double kRadius = 120.0, kSoft = 30.0;

double DiscCentre(double seconds) { return kRadius + (kWidth - 2.0 * kRadius) * seconds / 5.0; }

double DiscAlpha(int x, double seconds) {
  const double distance = std::fabs(x + 0.5 - DiscCentre(seconds));
  return 1.0 - kiv::trailmodel::Smoothstep(kRadius - kSoft / 2, kRadius + kSoft / 2, distance);
}

struct Trail {
  int pixels = 0;  // behind the disc's edge, with alpha left
  int steps = 0;   // changes of value along it: the rings' contours
};

// The trail on the centre row at 0.5 s, behind the disc's soft edge.
Trail TrailAt(double edgeSmooth, double fps) {
  const int lastFrame = static_cast<int>(std::lround(0.5 * fps));
  const auto row = StabilisedRow(kWidth, edgeSmooth, fps, lastFrame, DiscAlpha);
  Trail trail;
  const int edge = static_cast<int>(DiscCentre(lastFrame / fps) - kRadius - kSoft / 2);
  double last = 0.0;
  for (int x = 0; x < edge; ++x) {
    const double alpha = row[static_cast<std::size_t>(x)];
    if (alpha > 0.0) {
      ++trail.pixels;
      trail.steps += alpha != last;
    }
    last = alpha;
  }
  return trail;
}

// At the default 0.8 and 30 fps, every edge pixel the disc leaves by a drop of
// less than 0.1 follows only at the floor, 52 % of the way per frame: each past
// frame leaves a band of its own, and 8 bits hold each band at its own step. The
// faintest never fade: 0.52 of 1/255 rounds back to 1/255, so all of the path
// keeps 1/255 (the plug-in's pair moves at least one step, and loses that part).
TEST(StabilisationTrailTest, TheMethodLeavesARingPerPastFrameAtTheDefault) {
  const Trail trail = TrailAt(0.8, 30.0);
  EXPECT_GE(trail.steps, 8);
  EXPECT_GE(trail.pixels, 80);  // back to where the disc started
}

// The looks' "Edge_Smooth" leaves no more trail than the disc moves in 1/30 s at
// 25, 30 and 60 fps: the band of the frame before at most, no rings.
TEST(StabilisationTrailTest, TheLooksLeaveNoRings) {
  for (const kiv::presets::Look& look : kiv::presets::BuiltInLooks()) {
    kiv::presets::Preset preset;
    std::string error;
    ASSERT_TRUE(kiv::presets::LoadLook(look.name, &preset, &error)) << error;
    double edgeSmooth = -1.0;
    for (const kiv::presets::PresetParameter& parameter : preset.parameters) {
      if (parameter.name == "Edge_Smooth" && parameter.isNumber) edgeSmooth = parameter.number;
    }
    ASSERT_GE(edgeSmooth, 0.0) << look.name << " does not set Edge_Smooth";
    const double travel = (kWidth - 2.0 * kRadius) / 5.0 / 30.0;
    for (double fps : {25.0, 30.0, 60.0}) {
      const Trail trail = TrailAt(edgeSmooth, fps);
      EXPECT_LE(trail.pixels, travel) << look.name << " at " << fps << " fps";
    }
  }
}

}  // namespace
