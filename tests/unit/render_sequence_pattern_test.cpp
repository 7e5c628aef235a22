/*
 * Checks the printf-style frame-number patterns used for image sequences. ParseSequencePattern
 * accepts a path with exactly one integer conversion, or fills the error string and returns false.
 * FormatSequencePath expands a parsed pattern to one file name. FindSequence scans a list of names
 * for the numbers the pattern matches and reports first, count and gaps, and SplitSequenceFolder
 * separates a leading folder from the name part. A SequencePattern must come from a successful
 * parse before the other calls use it.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/render/sequence_pattern.h"

namespace kiv::render {
namespace {

// Each case is checked twice, against the written path and against snprintf with the same pattern,
// so formatting must match printf for zero padding, space padding (%3d puts two spaces before 5),
// a number wider than its width (12345 in %04d keeps all five digits) and %% as a literal percent.
TEST(RenderSequencePatternTest, FormatsNumbersAsPrintfWould) {
  struct Case {
    const char* pattern;
    std::int64_t number;
    const char* path;
  } cases[] = {
      {"f_%04d.png", 7, "f_0007.png"},
      {"f_%04d.png", 12345, "f_12345.png"},
      {"%d.png", 42, "42.png"},
      {"shot%3d.png", 5, "shot  5.png"},
      {"100%%_%02d.png", 3, "100%_03.png"},
      {"dir/%06d", 0, "dir/000000"},
  };
  for (const Case& c : cases) {
    SequencePattern pattern;
    std::string error;
    ASSERT_TRUE(ParseSequencePattern(c.pattern, &pattern, &error)) << c.pattern << ": " << error;
    EXPECT_EQ(FormatSequencePath(pattern, c.number), c.path) << c.pattern;
    char expected[64];
    // The number is cast to int because %d reads an int.
    std::snprintf(expected, sizeof expected, c.pattern, static_cast<int>(c.number));
    EXPECT_EQ(FormatSequencePath(pattern, c.number), expected) << c.pattern;
  }
}

// Each of these must fail with a non-empty error: string and hex conversions, a width with no d,
// two conversions, a lone trailing percent, a left-justify flag, and a name with no conversion at
// all.
TEST(RenderSequencePatternTest, RejectsWhatIsNotOneIntegerConversion) {
  for (const char* bad :
       {"f_%s.png", "f_%x.png", "f_%04.png", "f_%d_%d.png", "f_%", "f_%-4d.png", "plain.png"}) {
    SequencePattern pattern;
    std::string error;
    EXPECT_FALSE(ParseSequencePattern(bad, &pattern, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// This is looser than parsing: a malformed conversion such as %04 with no d still counts as a
// pattern, while %%, a percent before a space or underscore, and %20 followed by letters are taken
// as part of the name.
TEST(RenderSequencePatternTest, TellsPatternsFromPlainNames) {
  EXPECT_TRUE(HasSequenceConversion("a_%04d.png"));
  EXPECT_TRUE(HasSequenceConversion("a_%s.png"));   // meant as one, though malformed
  EXPECT_TRUE(HasSequenceConversion("a_%04.png"));  // a pattern missing its d
  EXPECT_FALSE(HasSequenceConversion("100%%.png"));
  EXPECT_FALSE(HasSequenceConversion("clip.mov"));
  // A percent sign that starts no conversion is part of the name.
  EXPECT_FALSE(HasSequenceConversion("100%.png"));
  EXPECT_FALSE(HasSequenceConversion("50% off.png"));
  EXPECT_FALSE(HasSequenceConversion("mix_%_final.png"));
  EXPECT_FALSE(HasSequenceConversion("take%20two.mov"));  // an escaped space, kept as written
  EXPECT_TRUE(HasSequenceConversion("take%20d.png"));
}

// The percent before the space is copied through as text, and only %03d is replaced, so 7 becomes
// 007.
TEST(RenderSequencePatternTest, PercentSignsThatStartNoConversionStayInTheName) {
  SequencePattern pattern;
  std::string error;
  ASSERT_TRUE(ParseSequencePattern("50% off_%03d.png", &pattern, &error)) << error;
  EXPECT_EQ(FormatSequencePath(pattern, 7), "50% off_007.png");
}

// Names may come in any order. first is the lowest matching number, count spans first to the
// highest inclusive, and each gap is an inclusive run of missing numbers: files 1, 4 and 6 give
// count 6 with gaps 2 to 3 and 5 to 5.
TEST(RenderSequencePatternTest, FindsEveryNumberedFileWithTheGapsBetween) {
  SequencePattern pattern;
  std::string error;
  ASSERT_TRUE(ParseSequencePattern("f_%03d.png", &pattern, &error));
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::int64_t first, count;
    std::vector<std::pair<std::int64_t, std::int64_t>> gaps;
  } cases[] = {
      {"from 0", {"f_000.png", "f_001.png", "f_002.png"}, 0, 3, {}},
      {"from 1, as FFmpeg numbers", {"f_002.png", "f_001.png"}, 1, 2, {}},
      {"one missing", {"f_009.png", "f_011.png", "f_010.png", "f_013.png"}, 9, 5, {{12, 12}}},
      {"two gaps", {"f_001.png", "f_004.png", "f_006.png"}, 1, 6, {{2, 3}, {5, 5}}},
      {"beyond the padding", {"f_9999.png", "f_10000.png"}, 9999, 2, {}},
      {"other names ignored",
       {"f_001.png", "f_1.png", "f_002.jpg", "g_003.png", "f_00x.png", "f_003.png.bak",
        "f_-01.png"},
       1,
       1,
       {}},
      {"nothing matches", {"g_000.png"}, 0, 0, {}},
  };
  // The ignored names show that a match must be exact: wrong padding, another extension or prefix,
  // non-digits, a trailing suffix and a sign all drop out, and no match at all gives first 0 and
  // count 0.
  for (const Case& c : cases) {
    const SequenceRange range = FindSequence(pattern, c.files);
    EXPECT_EQ(range.first, c.first) << c.name;
    EXPECT_EQ(range.count, c.count) << c.name;
    ASSERT_EQ(range.gaps.size(), c.gaps.size()) << c.name;
    for (std::size_t i = 0; i < c.gaps.size(); ++i) {
      EXPECT_EQ(range.gaps[i].first, c.gaps[i].first) << c.name;
      EXPECT_EQ(range.gaps[i].last, c.gaps[i].second) << c.name;
    }
  }
}

// With %3d, "take  5" and "take  7" alone already give first 5 and count 3, covering 5 through 7.
TEST(RenderSequencePatternTest, SpacePaddedNumbersAndFoldersAreFound) {
  SequencePattern pattern, names;
  std::string error, folder;
  ASSERT_TRUE(ParseSequencePattern("shots/take%3d.png", &pattern, &error));
  // The folder part is taken off so that FindSequence is given bare file names, matched by the
  // names pattern.
  ASSERT_TRUE(SplitSequenceFolder(pattern, &folder, &names));
  EXPECT_EQ(folder, "shots");
  const SequenceRange range = FindSequence(names, {"take  5.png", "take  7.png", "take005.png"});
  EXPECT_EQ(range.first, 5);
  EXPECT_EQ(range.count, 3);
  // The split returns false when the conversion sits in the folder part and not in the file name.
  ASSERT_TRUE(ParseSequencePattern("f_%02d/a.png", &pattern, &error));
  EXPECT_FALSE(SplitSequenceFolder(pattern, &folder, &names));
}

}  // namespace
}  // namespace kiv::render
