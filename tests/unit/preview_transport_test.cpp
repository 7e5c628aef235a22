// The preview's host clock: what time each drawn frame is given, playing,
// paused, stepped and scrubbed, on either clock.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tools/preview/transport.h"

namespace kiv::preview {
namespace {

constexpr presets::FrameRate k30{30, 1};
constexpr presets::FrameRate kNtsc{30000, 1001};

// The host times of the frames drawn at the given wall-clock times.
std::vector<std::optional<double>> Ticks(Transport& transport, const std::vector<double>& walls) {
  std::vector<std::optional<double>> times;
  for (double wall : walls) times.push_back(transport.Tick(wall));
  return times;
}

TEST(PreviewTransportTest, FrameByFrameEveryDrawIsTheNextFrameWhateverTheWallClock) {
  struct Case {
    const char* name;
    presets::FrameRate rate;
    double start;
    std::vector<double> expected;  // the first frames' host times
  } cases[] = {
      {"30 fps from 0", k30, 0.0, {0.0, 1.0 / 30, 2.0 / 30, 0.1}},
      {"29.97 fps", kNtsc, 0.0, {0.0, 1001.0 / 30000, 2002.0 / 30000}},
      // kiv-render's --start: the nearest frame, then on from there.
      {"start between frames", presets::FrameRate{25, 1}, 1.01, {1.0, 1.04, 1.08}},
  };
  for (const Case& c : cases) {
    Transport transport(ClockMode::kFrameByFrame, c.rate, c.start, true);
    // Slow and uneven draws change nothing.
    const auto times = Ticks(transport, {5.0, 5.9, 6.0, 9.5});
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      ASSERT_TRUE(times[i]) << c.name;
      EXPECT_DOUBLE_EQ(*times[i], c.expected[i]) << c.name << " frame " << i;
    }
  }
}

TEST(PreviewTransportTest, RealTimeFollowsTheWallClock) {
  Transport transport(ClockMode::kRealTime, k30, 2.0, true);
  const auto times = Ticks(transport, {100.0, 100.5, 101.25});
  EXPECT_DOUBLE_EQ(*times[0], 2.0);
  EXPECT_DOUBLE_EQ(*times[1], 2.5);
  EXPECT_DOUBLE_EQ(*times[2], 3.25);
}

TEST(PreviewTransportTest, PausedTheClockStandsAndNothingIsDrawnUnlessAsked) {
  Transport transport(ClockMode::kRealTime, k30, 0.0, true);
  transport.Tick(10.0);
  transport.Tick(11.0);
  transport.Pause();
  EXPECT_FALSE(transport.Tick(12.0));
  EXPECT_FALSE(transport.Tick(20.0));
  transport.Redraw();  // a parameter moved: the same time again
  EXPECT_EQ(transport.Tick(21.0), 1.0);
  EXPECT_FALSE(transport.Tick(22.0));
  // Playing again goes on from where it stood, not from the wall clock's lead.
  transport.Play();
  EXPECT_EQ(transport.Tick(30.0), 1.0);
  EXPECT_EQ(transport.Tick(30.5), 1.5);
}

TEST(PreviewTransportTest, StartingPausedShowsTheFirstFrameOnce) {
  Transport transport(ClockMode::kFrameByFrame, k30, 0.5, false);
  EXPECT_EQ(transport.Tick(0.0), 0.5);
  EXPECT_FALSE(transport.Tick(1.0));
}

TEST(PreviewTransportTest, StepsMoveByWholeFramesAndPause) {
  struct Case {
    ClockMode mode;
    double start;
    int step;
    double expected;
  } cases[] = {
      {ClockMode::kFrameByFrame, 1.0, 1, 31.0 / 30},
      {ClockMode::kFrameByFrame, 1.0, -3, 27.0 / 30},
      // Real time snaps onto the frame grid: 1.01 s is nearest frame 30.
      {ClockMode::kRealTime, 1.01, 1, 31.0 / 30},
      {ClockMode::kRealTime, 1.01, -1, 29.0 / 30},
      // Never before the start of time.
      {ClockMode::kFrameByFrame, 0.0, -1, 0.0},
  };
  for (const Case& c : cases) {
    Transport transport(c.mode, k30, c.start, true);
    transport.Tick(0.0);
    transport.Step(c.step);
    EXPECT_FALSE(transport.Playing());
    const auto time = transport.Tick(1.0);
    ASSERT_TRUE(time);
    EXPECT_DOUBLE_EQ(*time, c.expected) << c.start << " " << c.step;
    EXPECT_FALSE(transport.Tick(2.0));
  }
}

TEST(PreviewTransportTest, FrameByFrameQuickStepsDrawEveryFrameInOrder) {
  // Five steps come before the plug-in has drawn even the first frame.
  Transport transport(ClockMode::kFrameByFrame, k30, 0.0, false);
  for (int i = 0; i < 5; ++i) transport.Step(1);
  std::vector<double> drawn;
  for (double wall = 0.0; wall < 10.0; wall += 1.0) {
    if (const auto time = transport.Tick(wall)) drawn.push_back(*time);
  }
  EXPECT_EQ(drawn, (std::vector<double>{0.0, 1.0 / 30, 2.0 / 30, 0.1, 4.0 / 30, 5.0 / 30}));
  EXPECT_EQ(transport.FrameIndex(), 5);
  // Once drawn, a frame is not drawn again by the steps after it.
  transport.Step(1);
  transport.Step(1);
  EXPECT_DOUBLE_EQ(*transport.Tick(11.0), 6.0 / 30);
  EXPECT_DOUBLE_EQ(*transport.Tick(12.0), 7.0 / 30);
  EXPECT_FALSE(transport.Tick(13.0));
  // Playing goes on after the last step.
  transport.Step(1);
  transport.Play();
  EXPECT_DOUBLE_EQ(*transport.Tick(14.0), 8.0 / 30);
  EXPECT_DOUBLE_EQ(*transport.Tick(15.0), 9.0 / 30);
}

TEST(PreviewTransportTest, RealTimeQuickStepsShowOnlyWhereTheyEnd) {
  Transport transport(ClockMode::kRealTime, k30, 0.0, false);
  transport.Tick(0.0);
  for (int i = 0; i < 5; ++i) transport.Step(1);
  EXPECT_DOUBLE_EQ(*transport.Tick(1.0), 5.0 / 30);
  EXPECT_FALSE(transport.Tick(2.0));
}

TEST(PreviewTransportTest, ScrubbingMovesTheClockAndPlayingGoesOnFromThere) {
  Transport transport(ClockMode::kFrameByFrame, k30, 0.0, true);
  Ticks(transport, {0.0, 0.1, 0.2});
  transport.Scrub(2.0);
  EXPECT_DOUBLE_EQ(*transport.Tick(0.3), 2.0);
  EXPECT_DOUBLE_EQ(*transport.Tick(0.4), 61.0 / 30);
  EXPECT_EQ(transport.FrameIndex(), 61);
  transport.Scrub(-5.0);
  EXPECT_DOUBLE_EQ(*transport.Tick(0.5), 0.0);
}

TEST(PreviewTransportTest, ChangingClockOrRateKeepsTheTime) {
  Transport transport(ClockMode::kRealTime, k30, 0.0, false);
  transport.Scrub(1.5);
  transport.Tick(0.0);
  transport.SetMode(ClockMode::kFrameByFrame);
  EXPECT_DOUBLE_EQ(*transport.Tick(1.0), 1.5);
  transport.SetRate(presets::FrameRate{24, 1});
  EXPECT_DOUBLE_EQ(*transport.Tick(2.0), 1.5);
  transport.Step(1);
  EXPECT_DOUBLE_EQ(*transport.Tick(3.0), 37.0 / 24);
}

}  // namespace
}  // namespace kiv::preview
