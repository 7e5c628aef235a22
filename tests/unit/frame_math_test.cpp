// Sizes, scale, frame step, bar clock and stabilisation floor of the frame pipeline.
#include "framework/frame_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kiv::Size;

// Halves go away from zero on both signs, so 852.5 gives 853 rather than the even 852.
TEST(FrameMath, NearestRoundsHalvesAwayFromZero) {
  EXPECT_EQ(kiv::Nearest(2.5), 3);
  EXPECT_EQ(kiv::Nearest(-2.5), -3);
  EXPECT_EQ(kiv::Nearest(2.4999), 2);
  EXPECT_EQ(kiv::Nearest(852.5), 853);
}

TEST(FrameMath, FieldHeightFollowsTheViewportAspect) {
  struct Case {
    int width, height, fieldHeight;
  };
  // The expected heights fit a 480-wide field scaled to the viewport's aspect and rounded. For
  // example, 1080 x 1920 gives 480 · 1920 / 1080 = 853.33, so 853. 4000 x 10 gives 1.2, which is
  // held up to 16, and a 0 x 0 viewport falls back to the square 480.
  const Case cases[] = {
      {1920, 1080, 270}, {1280, 720, 270}, {1080, 1920, 853}, {1024, 768, 360},
      {720, 576, 384},   {10, 10, 480},    {4000, 10, 16},    {0, 0, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_EQ(kiv::FieldHeight(c.width, c.height), c.fieldHeight);
  }
}

TEST(FrameMath, RenderScaleAndSize) {
  struct Case {
    const char* name;
    float option;
    int width, height;
    float scale;
    Size render;
  };
  // The option is rounded to an index, so 1.5 lands on 75% and 1.4 on Full, and indices with no
  // label act as Auto. Auto keeps full size through 4096 x 2160. Above that it scales the area
  // down to 3840 x 2160: 5120 x 2880 has 1.78 times that area, giving sqrt(0.5625) = 0.75. Render
  // sizes never go below 16 x 16, even at full scale on a 1 x 1 viewport.
  const Case cases[] = {
      {"Full 1920x1080", kiv::kScaleFull, 1920, 1080, 1.0f, {1920, 1080}},
      {"75% 1920x1080", kiv::kScale75, 1920, 1080, 0.75f, {1440, 810}},
      {"50% 1920x1080", kiv::kScale50, 1920, 1080, 0.5f, {960, 540}},
      {"Auto 1920x1080", kiv::kScaleAuto, 1920, 1080, 1.0f, {1920, 1080}},
      {"Auto 3840x2160", kiv::kScaleAuto, 3840, 2160, 1.0f, {3840, 2160}},
      {"Auto 4096x2160", kiv::kScaleAuto, 4096, 2160, 1.0f, {4096, 2160}},
      {"Auto 5120x2880", kiv::kScaleAuto, 5120, 2880, 0.75f, {3840, 2160}},
      {"Auto 7680x4320", kiv::kScaleAuto, 7680, 4320, 0.5f, {3840, 2160}},
      {"Auto 10x10 keeps 16 x 16", kiv::kScaleAuto, 10, 10, 1.0f, {16, 16}},
      {"Auto 1x1", kiv::kScaleAuto, 1, 1, 1.0f, {16, 16}},
      {"50% of 20x20 keeps 16 x 16", kiv::kScale50, 20, 20, 0.5f, {16, 16}},
      {"1.5 rounds to 75%", 1.5f, 1920, 1080, 0.75f, {1440, 810}},
      {"1.4 rounds to Full", 1.4f, 1920, 1080, 1.0f, {1920, 1080}},
      {"unknown index is Auto", 7.0f, 7680, 4320, 0.5f, {3840, 2160}},
      {"negative index is Auto", -1.0f, 5120, 2880, 0.75f, {3840, 2160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float scale = kiv::RenderScale(c.option, c.width, c.height);
    EXPECT_FLOAT_EQ(scale, c.scale);
    const Size render = kiv::RenderSize(c.width, c.height, scale);
    EXPECT_EQ(render.width, c.render.width);
    EXPECT_EQ(render.height, c.render.height);
  }
}

// The automatic rule keeps full size up to 3840 x 2160 / 0.92^2 pixels, then jumps
// straight to the 3840 x 2160 pixel budget.
TEST(FrameMath, AutoScaleJumpsAtTheThreshold) {
  EXPECT_EQ(kiv::AutoRenderScale(4200, 2333), 1.0f);  // s' just above 0.92
  // 4200 x 2333 = 9,798,600 pixels, under 8,294,400 / 0.8464 ≈ 9,799,622. One row more gives
  // 9,802,800 pixels and sqrt(8,294,400 / 9,802,800) ≈ 0.9199, so the scale drops below 0.92 at
  // once instead of sliding down.
  const float scale = kiv::AutoRenderScale(4200, 2334);
  EXPECT_NEAR(scale, std::sqrt(8294400.0 / (4200.0 * 2334.0)), 1e-6);
  EXPECT_LT(scale, 0.92f);
  const Size render = kiv::RenderSize(4200, 2334, scale);
  // Rounding each side to whole pixels leaves the area within 0.1 % of the budget rather than
  // equal to it.
  EXPECT_NEAR(static_cast<double>(render.width) * render.height, 8294400.0, 8294400.0 * 1e-3);
}

// The limit is 4,000,000 pixels, exclusive: 2000 x 2000 stays small while 2000 x 2001 (4,002,000)
// is big. With the first argument false, even 3840 x 2160 is not big.
TEST(FrameMath, BigOutputOnlyAboveFourMillionPixelsWithGenericInertia) {
  EXPECT_FALSE(kiv::BigOutput(true, {1920, 1080}));
  EXPECT_FALSE(kiv::BigOutput(true, {2000, 2000}));
  EXPECT_TRUE(kiv::BigOutput(true, {2000, 2001}));
  EXPECT_TRUE(kiv::BigOutput(true, {3840, 2160}));
  EXPECT_FALSE(kiv::BigOutput(false, {3840, 2160}));
}

TEST(FrameMath, StabilisedInputIsCappedOnlyWhenScaled) {
  // At scale 1 the input keeps its own size, even 1088 rows against a 1080-row render. Below scale
  // 1 it is capped to the render size but never grown, so 640 x 360 stays. An empty input still
  // yields 1 x 1.
  EXPECT_EQ(kiv::StabInputSize(1920, 1088, 1.0f, {1920, 1080}), (Size{1920, 1088}));
  EXPECT_EQ(kiv::StabInputSize(1920, 1088, 0.5f, {960, 540}), (Size{960, 540}));
  EXPECT_EQ(kiv::StabInputSize(640, 360, 0.5f, {960, 540}), (Size{640, 360}));
  EXPECT_EQ(kiv::StabInputSize(0, 0, 1.0f, {16, 16}), (Size{1, 1}));
}

TEST(FrameMath, FrameStepIsClampedAndFallsBackToOneSixtieth) {
  struct Case {
    const char* name;
    double last, now;
    float step;
  };
  // Steps are held between 1/240 s and 1/15 s, so a half-second jump gives 1/15 and a millisecond
  // gives 1/240. A negative last time, or a now that is not after it, gives the 1/60 fallback
  // instead of a zero or negative step.
  const Case cases[] = {
      {"no previous time", -1.0, 5.0, 1.0f / 60.0f},
      {"time did not advance", 5.0, 5.0, 1.0f / 60.0f},
      {"time went back", 5.0, 4.0, 1.0f / 60.0f},
      {"30 fps", 5.0, 5.0 + 1.0 / 30.0, 1.0f / 30.0f},
      {"jump of half a second", 5.0, 5.5, 1.0f / 15.0f},
      {"1000 fps", 5.0, 5.001, 1.0f / 240.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(kiv::FrameStep(c.last, c.now), c.step);
  }
}

// Advance takes the phase within the bar and returns the bars counted plus that phase. A bar is
// counted only when the phase falls by more than 0.5 since the previous call, so 0.95 to 0.02 (a
// fall of 0.93) wraps while 0.5 to 0.2 does not, and 0.99 to 0.0 reaches 2.0.
TEST(FrameMath, BarClockCountsWrapsOfMoreThanHalfABar) {
  kiv::BarClock clock;
  EXPECT_FLOAT_EQ(clock.Advance(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(clock.Advance(0.95f), 0.95f);
  EXPECT_FLOAT_EQ(clock.Advance(0.02f), 1.02f);  // a new bar
  EXPECT_FLOAT_EQ(clock.Advance(0.5f), 1.5f);
  EXPECT_FLOAT_EQ(clock.Advance(0.2f), 1.2f);  // jitter back, no new bar
  EXPECT_FLOAT_EQ(clock.Advance(0.7f), 1.7f);
  EXPECT_FLOAT_EQ(clock.Advance(0.2f), 1.2f);  // a fall of exactly half a bar is no wrap
  EXPECT_FLOAT_EQ(clock.Advance(0.99f), 1.99f);
  EXPECT_FLOAT_EQ(clock.Advance(0.0f), 2.0f);
}

TEST(FrameMath, StabilisationFloorDependsOnTimeNotFrames) {
  struct Case {
    const char* name;
    float edgeSmooth, step, amin;
  };
  // The expected floors fit 1 − (0.9 · edgeSmooth)^(60 · step). So 0.8 at 1/60 s gives 1 − 0.72 =
  // 0.28, and at 1/30 s the 0.72 is squared. A smoothing of 1.0 gives 0.1 and 0 gives 1.
  const Case cases[] = {
      {"0.8 at 60 fps", 0.8f, 1.0f / 60.0f, 0.28f},
      {"0.8 at 30 fps", 0.8f, 1.0f / 30.0f, 1.0f - 0.72f * 0.72f},
      {"1.0 at 60 fps", 1.0f, 1.0f / 60.0f, 0.1f},
      {"off", 0.0f, 1.0f / 60.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(kiv::StabilisationFloor(c.edgeSmooth, c.step), c.amin, 1e-5f);
  }
}

// The decay is given per 1/60 s and raised to 60 · step, so 0.99 over 1/30 s is 0.99² = 0.9801.
// The value 1.5 is held to 0.999, and negative values give 0.
TEST(FrameMath, TimeDecayIsPerSixtiethOfASecond) {
  EXPECT_NEAR(kiv::TimeDecay(0.99f, 1.0f / 60.0f), 0.99f, 1e-6f);
  EXPECT_NEAR(kiv::TimeDecay(0.99f, 1.0f / 30.0f), 0.9801f, 1e-5f);
  EXPECT_NEAR(kiv::TimeDecay(1.5f, 1.0f / 60.0f), 0.999f, 1e-6f);
  EXPECT_EQ(kiv::TimeDecay(-0.3f, 1.0f / 60.0f), 0.0f);
}

// Warm is read before CountDown on each frame, so the first two reads after construction give 0
// and later ones give 1. Restart brings the zeros back.
TEST(FrameMath, WarmUpIgnoresHistoryForTwoFrames) {
  kiv::WarmUp warmUp;
  float warm[4];
  for (float& w : warm) {
    w = warmUp.Warm();
    warmUp.CountDown();
  }
  EXPECT_EQ(warm[0], 0.0f);
  EXPECT_EQ(warm[1], 0.0f);
  EXPECT_EQ(warm[2], 1.0f);
  EXPECT_EQ(warm[3], 1.0f);
  warmUp.Restart();
  EXPECT_EQ(warmUp.Warm(), 0.0f);
}

}  // namespace

// The framework's own passes take a slider's value within its range, and its default
// for a NaN; inside the range nothing changes.
TEST(FrameMath, UsableValueHoldsASliderToItsRange) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float value, expected;
  };
  for (const Case& c : {Case{0.37f, 0.37f}, Case{0.0f, 0.0f}, Case{2.0f, 2.0f}, Case{-0.01f, 0.0f},
                        Case{2.01f, 2.0f}, Case{-1e30f, 0.0f}, Case{1e30f, 2.0f}, Case{kInf, 2.0f},
                        Case{-kInf, 0.0f}, Case{std::nanf(""), 1.0f}}) {
    // Out-of-range values and infinities clamp to the nearer end, so 2.01 and +∞ give 2 and −1e30
    // gives 0. Only NaN takes the default 1.
    EXPECT_EQ(kiv::UsableValue(c.value, 0.0f, 2.0f, 1.0f), c.expected) << c.value;
  }
}
