// Which input frame the preview shows: clips and sequences go round, endless
// inputs take the host time as it is.
#include <gtest/gtest.h>

#include "tools/preview/input_time.h"

namespace kiv::preview {
namespace {

TEST(PreviewInputTimeTest, InputsWithAnEndLoop) {
  struct Case {
    double host;
    presets::FrameRate rate;
    std::optional<std::int64_t> length;
    std::int64_t index;
    double seconds;
  } cases[] = {
      // A three-frame sequence at 30 fps: frames 0 1 2 0 1 2 ...
      {0.0, {30, 1}, 3, 0, 0.0},
      {2.0 / 30, {30, 1}, 3, 2, 2.0 / 30},
      {3.0 / 30, {30, 1}, 3, 0, 0.0},
      {4.0 / 30, {30, 1}, 3, 1, 1.0 / 30},
      {100.0 / 30, {30, 1}, 3, 1, 1.0 / 30},
      // A 10 s clip at 25 fps, 12.4 s in: 2.4 s into its second pass.
      {12.4, {25, 1}, 250, 60, 2.4},
      // Endless (the demo subject, a still): the host time itself.
      {100.0, {30, 1}, std::nullopt, 3000, 100.0},
      {0.0123, {30, 1}, std::nullopt, 0, 0.0123},
      // Within the first pass the seconds are the host's own, as kiv-render's.
      {0.05, {30, 1}, 300, 2, 0.05},
  };
  for (const Case& c : cases) {
    const InputTime time = LoopedInputTime(c.host, c.rate, c.length);
    EXPECT_EQ(time.index, c.index) << c.host;
    EXPECT_DOUBLE_EQ(time.seconds, c.seconds) << c.host;
  }
}

}  // namespace
}  // namespace kiv::preview
