// The per-instance frame clock behind `time`, `deltaTime` and `frame`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "host/frame_clock.h"

namespace {

using kiv::FrameClock;

constexpr std::int64_t kStart = 1'700'000'000'000'000'000;  // an arbitrary wall-clock origin
constexpr std::int64_t kSecond = 1'000'000'000;

std::int64_t At(double seconds) { return kStart + static_cast<std::int64_t>(seconds * kSecond); }

TEST(FrameClock, DefaultFirstFrameHasDeltaEqualToTime) {
  FrameClock clock(kStart);
  clock.Step(false, 0.0, At(0.5));
  EXPECT_EQ(clock.Frame(), 1);
  EXPECT_EQ(clock.Time(), 0.5f);
  EXPECT_EQ(clock.DeltaTime(), clock.Time());

  clock.Step(false, 0.0, At(0.5 + 1.0 / 60.0));
  EXPECT_EQ(clock.Frame(), 2);
  EXPECT_NEAR(clock.DeltaTime(), 1.0 / 60.0, 1e-6);
}

// The counter never overflows: after the largest 32-bit value it starts again from 0,
// keeping its numbers non-negative and its parity alternating.
TEST(FrameClock, FrameNumberWrapsToZeroAfterTheLargest) {
  constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(kiv::NextFrame(0), 1);
  EXPECT_EQ(kiv::NextFrame(1), 2);
  EXPECT_EQ(kiv::NextFrame(kLargest - 1), kLargest);
  EXPECT_EQ(kiv::NextFrame(kLargest), 0);
}

// Time is a float of seconds: late in an instance's life it moves in coarse steps,
// and deltaTime with it.
TEST(FrameClock, DefaultTimeIsQuantisedByFloatPrecision) {
  struct Late {
    double age;
    double step;  // float spacing at that age
  };
  for (const Late& late : {Late{8192.0, 1.0 / 1024.0}, Late{86400.0, 1.0 / 128.0}}) {
    SCOPED_TRACE(late.age);
    FrameClock clock(kStart);
    clock.Step(false, 0.0, At(late.age + 0.003));
    clock.Step(false, 0.0, At(late.age + 0.003 + 1.0 / 60.0));
    const double steps = clock.DeltaTime() / late.step;
    EXPECT_EQ(steps, std::round(steps)) << clock.DeltaTime();
    EXPECT_NEAR(clock.DeltaTime(), 1.0 / 60.0, 1.5 * late.step);
  }
}

// The wall clock is not monotonic and deltaTime is not bounded.
TEST(FrameClock, DefaultFollowsAWallClockThatGoesBack) {
  FrameClock clock(kStart);
  clock.Step(false, 0.0, At(10.0));
  clock.Step(false, 0.0, At(4.0));
  EXPECT_EQ(clock.Time(), 4.0f);
  EXPECT_EQ(clock.DeltaTime(), -6.0f);
  EXPECT_EQ(clock.Frame(), 2);
}

TEST(FrameClock, HostClockVariant) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Frame {
    double hostTime;
    float time;
    float deltaTime;  // NaN: only "about" the value in `near`
    float near = 0.0f;
  };
  struct Sequence {
    const char* what;
    std::vector<Frame> frames;
  };
  const float about = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Sequence> sequences = {
      {"steady 50 fps from 10 s",
       {{10.0, 10.0f, 0.25f}, {10.02, 10.02f, about, 0.02f}, {10.04, 10.04f, about, 0.02f}}},
      {"first time within a quarter second", {{0.1, 0.1f, 0.1f}}},
      {"host never sent a time", {{0.0, 0.0f, 0.0f}, {0.0, 0.0f, 0.0f}}},
      {"wrapped to 4096 s", {{4100.5, 4.5f, 0.25f}}},
      {"negative keeps its sign", {{-1.5, -1.5f, 0.0f}}},
      {"wrap taken in double precision", {{4096000.1, 0.1f, about, 0.1f}}},
      {"jump forward 2 s", {{10.0, 10.0f, 0.25f}, {12.0, 12.0f, 0.25f}}},
      {"jump back", {{10.0, 10.0f, 0.25f}, {9.0, 9.0f, 0.0f}}},
      {"passing a multiple of 4096 s", {{4095.9, 4095.9f, 0.25f}, {4096.05, 0.05f, 0.0f}}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    FrameClock clock(kStart);
    std::int32_t frame = 0;
    for (const Frame& f : sequence.frames) {
      SCOPED_TRACE(f.hostTime);
      clock.Step(true, f.hostTime, At(123.0));
      EXPECT_EQ(clock.Frame(), ++frame);
      EXPECT_NEAR(clock.Time(), f.time, 1e-6f);
      if (std::isnan(f.deltaTime)) {
        EXPECT_NEAR(clock.DeltaTime(), f.near, 1e-5f);
      } else {
        EXPECT_EQ(clock.DeltaTime(), f.deltaTime);
      }
    }
  }

  // A host time that is not a number gives no step, neither on that frame nor on the
  // next, whose difference is not a number either.
  for (double bad : {nan, infinity}) {
    SCOPED_TRACE(bad);
    FrameClock clock(kStart);
    clock.Step(true, bad, At(1.0));
    EXPECT_TRUE(std::isnan(clock.Time()));
    EXPECT_EQ(clock.DeltaTime(), 0.0f);
    clock.Step(true, 10.0, At(1.0));
    EXPECT_EQ(clock.Time(), 10.0f);
    EXPECT_EQ(clock.DeltaTime(), 0.0f);
    EXPECT_EQ(clock.Frame(), 2);
  }
}

}  // namespace
