// The performance monitor's two lines, character for character: the "perf.log" line and the
// pass timer's line, against their formats worked out by hand.
#include "framework/perf_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kiv::perf::FrameLogLine;

// One case: a trace label, the record to format, and the exact text expected, newline included.
struct LineCase {
  const char* name;
  FrameLogLine line;
  const char* expected;
};

TEST(PerfTexts, FrameLogLine) {
  // The cases fix rounding and widths. 59.94 fps prints as 59.9 and 3.456 ms as 3.46, and a scale
  // of 0.75 as 75%. A GPU time of -1.0 prints as -1.00, and 5000.0 ms widens the cpu field rather
  // than being cut. A 16x9 viewport is padded on both sides of the x, and a 19-character name is
  // cut to 16.
  const LineCase cases[] = {
      {"full size, a full window",
       {"2024-05-06 07:08:09", "Kiv Sorvaneth", 1920, 1080, 1.0f, 59.94, 3.456, 7.891, 2.5, 4.25},
       "2024-05-06 07:08:09  Kiv Sorvaneth      1920x1080  scale 100%   59.9 fps  gpu   3.46 ms "
       "(max   7.89)  cpu  2.50 ms (max  4.25)\n"},
      {"a scale of 0.75 as a whole percentage, a window without GPU sample",
       {"2024-12-31 23:59:59", "Kiv Sorvaneth", 5120, 2880, 0.75f, 0.2, -1.0, 0.0, 5000.0, 5000.0},
       "2024-12-31 23:59:59  Kiv Sorvaneth      5120x2880  scale  75%    0.2 fps  gpu  -1.00 ms "
       "(max   0.00)  cpu 5000.00 ms (max 5000.00)\n"},
      {"a small viewport pads on both sides of the x",
       {"2025-01-02 03:04:05", "Kiv Sorvaneth", 16, 9, 0.5f, 120.0, 0.004, 0.006, 0.01, 0.02},
       "2025-01-02 03:04:05  Kiv Sorvaneth        16x9     scale  50%  120.0 fps  gpu   0.00 ms "
       "(max   0.01)  cpu  0.01 ms (max  0.02)\n"},
      {"a name of the record's full 16 characters, and nothing beyond them",
       {"2025-01-02 03:04:05", "ABCDEFGHIJKLMNOPQRS", 640, 360, 1.0f, 30.0, 1.0, 2.0, 3.0, 4.0},
       "2025-01-02 03:04:05  ABCDEFGHIJKLMNOP    640x360   scale 100%   30.0 fps  gpu   1.00 ms "
       "(max   2.00)  cpu  3.00 ms (max  4.00)\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kiv::perf::FormatFrameLogLine(c.line), c.expected);
  }
}

TEST(PerfTexts, PassTimesLine) {
  // Every stage prints with three decimals: 0.0014 becomes 0.001, 12.3456 becomes 12.346, and
  // 99.9999 rounds up to 100.000, gaining a digit.
  const double averages[kiv::perf::kStageCount] = {0.0014, 12.3456, 0.0,  1.5,
                                                   0.0,    99.9999, 0.25, 0.0};
  EXPECT_EQ(kiv::perf::FormatPassTimesLine(averages),
            "passes ms: stab 0.001 fields 12.346 hist 0.000 pre 1.500 state 0.000 main 100.000 "
            "blit 0.250 debris 0.000\n");
}

TEST(PerfTexts, FixedNames) {
  // The variable names, marker and log file names and the timestamp format are pinned as literal
  // text, so changing any of them fails here.
  EXPECT_STREQ(kiv::perf::kPerfVariable, "FX_PERF");
  EXPECT_STREQ(kiv::perf::kPassTimesVariable, "FX_PASS_TIMES");
  EXPECT_STREQ(kiv::perf::kMarkerFile, "perf_on");
  EXPECT_STREQ(kiv::perf::kMarkerFileWithExtension, "perf_on.txt");
  EXPECT_STREQ(kiv::perf::kLogFile, "perf.log");
  EXPECT_STREQ(kiv::perf::kTimestampFormat, "%Y-%m-%d %H:%M:%S");
}

}  // namespace
