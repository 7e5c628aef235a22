// The frame rates the panel shows.
#include <gtest/gtest.h>

#include "tools/preview/frame_rate_meter.h"

namespace kiv::preview {
namespace {

TEST(PreviewFrameRateTest, FramesInTheLastSecond) {
  FrameRateMeter meter;
  EXPECT_EQ(meter.PerSecond(0.0), 0.0);
  for (int i = 0; i <= 30; ++i) meter.Add(10.0 + i * 0.1);  // 10 fps for 3 s
  EXPECT_NEAR(meter.PerSecond(13.0), 10.0, 1e-9);
  for (int i = 1; i <= 40; ++i) meter.Add(13.0 + i * 0.025);  // then 40 fps for 1 s
  EXPECT_NEAR(meter.PerSecond(14.0), 40.0, 1e-9);
}

TEST(PreviewFrameRateTest, SlowFramesAreCountedUntilTheyStop) {
  FrameRateMeter meter;
  // One frame every 2.5 s, as a large picture on a software rasteriser.
  meter.Add(0.0);
  meter.Add(2.5);
  meter.Add(5.0);
  EXPECT_NEAR(meter.PerSecond(5.1), 0.4, 1e-9);
  // Long after the last frame the preview is not drawing at all.
  EXPECT_EQ(meter.PerSecond(60.0), 0.0);
}

}  // namespace
}  // namespace kiv::preview
