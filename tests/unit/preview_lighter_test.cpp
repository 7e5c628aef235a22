// When the preview offers a lighter picture: the plug-in's rate below 10 fps for
// three seconds of real-time play, and not for a moment's dip, a pause or a
// frame-by-frame run. The steps go half size, then Render_Scale 50% too.
#include <gtest/gtest.h>

#include "tools/preview/lighter_preview.h"

namespace kiv::preview {
namespace {

// Feeds one rate per 1/60 s from `from` to `to` seconds; the last answer.
bool Feed(SlowPreviewWatch& watch, double from, double to, double fps, bool playing = true) {
  bool slow = false;
  for (double t = from; t < to; t += 1.0 / 60.0) slow = watch.Update(t, fps, playing);
  return slow;
}

TEST(LighterPreviewTest, ThreeSecondsUnderTenFpsMakeThePreviewSlow) {
  SlowPreviewWatch watch;
  EXPECT_FALSE(Feed(watch, 0.0, 2.9, 2.0)) << "slow too soon";
  EXPECT_TRUE(Feed(watch, 2.9, 3.1, 2.0));
}

TEST(LighterPreviewTest, AQuickMomentStartsTheCountAgain) {
  // rate that interrupts | still slow at 4.5 s (3 s of slow from 0, broken at 2 s)
  struct Case {
    double interruption;
    bool playing;
    bool slowAtEnd;
  };
  const Case cases[] = {
      {10.0, true, false},  // 10 fps is not below the threshold
      {9.9, true, true},    // below it all along
      {2.0, false, false},  // paused for a moment
      {0.0, true, false},   // no rate yet (the first frames)
  };
  for (const Case& c : cases) {
    SlowPreviewWatch watch;
    Feed(watch, 0.0, 2.0, 3.0);
    Feed(watch, 2.0, 2.1, c.interruption, c.playing);
    EXPECT_EQ(Feed(watch, 2.1, 4.5, 3.0), c.slowAtEnd) << c.interruption << " " << c.playing;
  }
}

TEST(LighterPreviewTest, StepsGoHalfSizeThenHalfScaleThenNoFurther) {
  EXPECT_EQ(Lighter(Lightness::kFull), Lightness::kHalfSize);
  EXPECT_EQ(Lighter(Lightness::kHalfSize), Lightness::kHalfScale);
  EXPECT_EQ(Lighter(Lightness::kHalfScale), std::nullopt);
}

}  // namespace
}  // namespace kiv::preview
