// Reading the pass timer's line back, as kiv-bench and other hosts do.
#include "tools/ffglhost/pass_times.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/perf_texts.h"

namespace {

using kiv::host::ParsePassTimes;
using kiv::host::ParsePassTimesLine;
using Stages = std::vector<std::pair<std::string, double>>;

TEST(PassTimes, ReadsTheLineThePluginPrints) {
  // The averages go in stage order, one per stage; stages at zero are still printed and read back,
  // as the expected list below shows.
  const double averages[kiv::perf::kStageCount] = {1.25, 20.5, 0.0, 3.125, 0.0, 40.0, 0.5, 0.0};
  const auto times = ParsePassTimesLine(kiv::perf::FormatPassTimesLine(averages));
  ASSERT_TRUE(times);
  const Stages expected = {{"stab", 1.25}, {"fields", 20.5}, {"hist", 0.0}, {"pre", 3.125},
                           {"state", 0.0}, {"main", 40.0},   {"blit", 0.5}, {"debris", 0.0}};
  EXPECT_EQ(times->stages, expected);
  EXPECT_EQ(times->Of("main"), 40.0);
  // Of gives std::nullopt for a name the line does not carry, not zero.
  EXPECT_EQ(times->Of("paint"), std::nullopt);
  // Total sums every stage: 1.25 + 20.5 + 3.125 + 40.0 + 0.5 = 65.375.
  EXPECT_DOUBLE_EQ(times->Total(), 65.375);
}

TEST(PassTimes, PicksTheLinesOutOfOtherOutput) {
  const std::string text =
      "Fragment Shader error: 0:1(1): nothing\n"
      "passes ms: stab 1.000 fields 2.000\n"
      "a line that mentions passes ms: stab 9.000\n"
      "passes ms: stab 3.000 fields 4.000\r\n"
      "passes ms: stab 5.000 fields";  // cut off mid-line
  // Only lines that begin with the prefix count. The shader error and the line that quotes the
  // prefix mid-way are skipped, and the \r\n ending still parses. The last line ends in a name
  // with no value and is not returned.
  const auto lines = ParsePassTimes(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].stages, (Stages{{"stab", 1.0}, {"fields", 2.0}}));
  EXPECT_EQ(lines[1].stages, (Stages{{"stab", 3.0}, {"fields", 4.0}}));
}

TEST(PassTimes, RefusesMalformedLines) {
  // One refusal each: empty text, the prefix alone, a name without its value, a value that is not
  // a number, values without names, the wrong prefix, and a number with trailing characters.
  for (const char* line : {"", "passes ms:", "passes ms: stab", "passes ms: stab x",
                           "passes ms: 1.0 2.0", "passes: stab 1.000", "passes ms: stab 1.0x"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(ParsePassTimesLine(line));
  }
}

// The field passes' line: read by its own parser, and never taken for the stages' line
// (nor the other way round), although one ends with the other's prefix.
TEST(PassTimes, ReadsTheFieldPassLineApart) {
  double averages[kiv::perf::kFieldPassCount] = {};
  averages[kiv::perf::kInputStabPass] = 2.5;
  averages[kiv::perf::kPhysicsPass] = 30.125;
  const std::string fieldLine = kiv::perf::FormatFieldPassTimesLine(averages);
  const double stageAverages[kiv::perf::kStageCount] = {1.0, 2.0, 0.0, 0.0, 0.0, 3.0, 0.0, 0.0};
  // The stage line ends in a newline, so the field line follows on a line of its own, and each
  // parser has to find its own line in the same text.
  const std::string text = kiv::perf::FormatPassTimesLine(stageAverages) + fieldLine;

  const auto fields = kiv::host::ParseFieldPassTimes(text);
  ASSERT_EQ(fields.size(), 1u);
  const Stages expected = {{"input_stab", 2.5}, {"reveal_change", 0.0}, {"reveal_history", 0.0},
                           {"mask", 0.0},       {"blur_h", 0.0},        {"blur_v", 0.0},
                           {"field_stab", 0.0}, {"motion", 0.0},        {"physics", 30.125},
                           {"inertia", 0.0}};
  EXPECT_EQ(fields.front().stages, expected);
  const auto stages = ParsePassTimes(text);
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_EQ(stages.front().Of("main"), 3.0);
  // Each single-line parser refuses the other's line outright.
  EXPECT_FALSE(ParsePassTimesLine(fieldLine));
  EXPECT_FALSE(kiv::host::ParseFieldPassTimesLine(kiv::perf::FormatPassTimesLine(stageAverages)));
}

}  // namespace
