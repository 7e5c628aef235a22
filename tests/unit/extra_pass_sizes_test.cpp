// Target sizes, clocks and echo slot order of the pre, state and echo passes.
#include "framework/extra_pass_sizes.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using kiv::Size;

struct PreCase {
  int renderWidth, renderHeight;
  int width, height;
};

// preScale 0.5 and the 1440 x 720 budget, the defaults every automatic pre-pass starts with.
TEST(ExtraPassSizes, AutomaticPreSizeKeepsTheLineFloorAndTheBudget) {
  const PreCase cases[] = {
      {1920, 1080, 1280, 720},  // half would be 540 lines: raised to 720
      {2560, 1440, 1280, 720},  // half is exactly 720
      {3840, 2160, 1357, 763},  // half is 1920 x 1080, over budget: shrunk by 1/sqrt(2)
      {1280, 720, 1280, 720},   // 720 lines or less: full render size
      {640, 360, 640, 360},
      {1080, 1920, 540, 960},  // portrait: half already above 720 lines
      {320, 1000, 230, 720},   // 1000 lines: scale 0.72, width 230.4 rounds down
      {16, 16, 16, 16},
      {8000, 721, 3391, 305},  // 7989 x 720 at scale 720/721, then shrunk into the budget
  };
  for (const PreCase& c : cases) {
    const Size size = kiv::PreTargetSize(0, 0, c.renderWidth, c.renderHeight, 0.5f, 1036800.0);
    EXPECT_EQ(size.width, c.width) << c.renderWidth << " x " << c.renderHeight;
    EXPECT_EQ(size.height, c.height) << c.renderWidth << " x " << c.renderHeight;
  }
}

TEST(ExtraPassSizes, FixedPreSizeIgnoresTheOutput) {
  for (int height : {16, 720, 2160, 4320}) {
    const Size size = kiv::PreTargetSize(4096, 20, height * 16 / 9, height, 0.5f, 1036800.0);
    EXPECT_EQ(size.width, 4096);
    EXPECT_EQ(size.height, 20);
  }
}

TEST(ExtraPassSizes, PreBudgetHasAFloorOf4096Texels) {
  // A budget of 100 texels still allows 4096: 64 x 64 stays, 128 x 128 shrinks to 64 x 64.
  EXPECT_EQ(kiv::PreTargetSize(0, 0, 64, 64, 1.0f, 100.0), (Size{64, 64}));
  EXPECT_EQ(kiv::PreTargetSize(0, 0, 128, 128, 1.0f, 100.0), (Size{64, 64}));
  // Never below 8 texels a side, however thin the output.
  EXPECT_EQ(kiv::PreTargetSize(0, 0, 4000, 16, 1.0f, 1000.0).height, 8);
}

TEST(ExtraPassSizes, EchoAndStateSizesFollowTheViewportUpTo1080p) {
  struct Case {
    int w, h;
    float scale;
    int width, height;
  } const cases[] = {
      {1920, 1080, 0.5f, 960, 540},   {3840, 2160, 0.5f, 1920, 1080},
      {3840, 2160, 1.0f, 1920, 1080}, {2560, 1440, 1.0f, 1920, 1080},
      {1920, 1200, 1.0f, 1821, 1138}, {64, 48, 0.5f, 32, 24},
      {10, 10, 0.5f, 8, 8},           {35, 21, 0.5f, 18, 11},  // halves round away from zero
      {17, 33, 0.5f, 9, 17},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kiv::ViewportPassSize(c.w, c.h, c.scale), (Size{c.width, c.height}))
        << c.w << " x " << c.h << " at " << c.scale;
  }
}

TEST(ExtraPassSizes, EchoSlotsRunNewestFirstAndRepeatTheOldest) {
  // Four frames, fresh fill then captures into 0, 1 and 2: the head is 3.
  EXPECT_EQ(kiv::EchoSlot(0, 3, 4), 2);
  EXPECT_EQ(kiv::EchoSlot(1, 3, 4), 1);
  EXPECT_EQ(kiv::EchoSlot(2, 3, 4), 0);
  EXPECT_EQ(kiv::EchoSlot(3, 3, 4), 3);
  // Right after a fresh fill (head 0) the newest is the last slot.
  EXPECT_EQ(kiv::EchoSlot(0, 0, 4), 3);
  EXPECT_EQ(kiv::EchoSlot(3, 0, 4), 0);
  // One frame: every name reads slot 0.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kiv::EchoSlot(i, 0, 1), 0);
  // Two frames, head 1: newest is slot 0, the rest repeat slot 1.
  EXPECT_EQ(kiv::EchoSlot(0, 1, 2), 0);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(kiv::EchoSlot(i, 1, 2), 1);
  // Every name lands inside the ring for every head.
  for (int n = 1; n <= 4; ++n)
    for (int head = 0; head < n; ++head)
      for (int i = 0; i < 4; ++i) {
        const int slot = kiv::EchoSlot(i, head, n);
        EXPECT_GE(slot, 0);
        EXPECT_LT(slot, n);
      }
}

TEST(ExtraPassSizes, EchoRefillsAfterAGapOrAClockJump) {
  EXPECT_TRUE(kiv::EchoNeedsRefill(-1.0, 5.0));  // nothing captured yet
  EXPECT_TRUE(kiv::EchoNeedsRefill(5.0, 4.9));   // clock went back
  EXPECT_TRUE(kiv::EchoNeedsRefill(5.0, 7.0));   // 2 s without a capture
  EXPECT_FALSE(kiv::EchoNeedsRefill(5.0, 6.5));  // exactly 1.5 s still continues
  EXPECT_FALSE(kiv::EchoNeedsRefill(5.0, 5.0));
}

TEST(ExtraPassSizes, DelayParameterSetsTheCaptureIntervalWithAFloor) {
  EXPECT_FLOAT_EQ(kiv::EchoCaptureInterval(true, 0.01f, 0.1f), 0.02f);
  EXPECT_FLOAT_EQ(kiv::EchoCaptureInterval(true, 0.3f, 0.1f), 0.3f);
  EXPECT_FLOAT_EQ(kiv::EchoCaptureInterval(false, 0.01f, 0.25f), 0.25f);
}

TEST(ExtraPassSizes, StateClockRestartsAfterPausesAndClampsItsStep) {
  struct Case {
    double last, now;
    bool fresh;
    float dt;
  } const cases[] = {
      {-1.0, 3.0, true, 1.0f / 60.0f},   // first step
      {3.0, 5.0, true, 1.0f / 60.0f},    // a 2 s jump
      {3.0, 2.5, true, 1.0f / 60.0f},    // clock went back
      {3.0, 4.0, false, 1.0f / 15.0f},   // exactly 1 s: not fresh, clamped
      {3.0, 3.25, false, 1.0f / 15.0f},  // long step clamped
      {3.0, 3.0, false, 1.0f / 240.0f},  // no advance: shortest step
      {3.0, 3.02, false, 0.02f},         // within range: the step itself
  };
  for (const Case& c : cases) {
    const kiv::StateStep step = kiv::NextStateStep(c.last, c.now);
    EXPECT_EQ(step.fresh, c.fresh) << c.last << " -> " << c.now;
    EXPECT_FLOAT_EQ(step.dt, c.dt) << c.last << " -> " << c.now;
  }
  EXPECT_FLOAT_EQ(kiv::NextStateStep(3.0, std::numeric_limits<double>::quiet_NaN()).dt,
                  1.0f / 240.0f);
}

}  // namespace
