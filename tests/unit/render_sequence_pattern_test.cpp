#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/render/sequence_pattern.h"

namespace kiv::render {
namespace {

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
    std::snprintf(expected, sizeof expected, c.pattern, static_cast<int>(c.number));
    EXPECT_EQ(FormatSequencePath(pattern, c.number), expected) << c.pattern;
  }
}

TEST(RenderSequencePatternTest, RejectsWhatIsNotOneIntegerConversion) {
  for (const char* bad :
       {"f_%s.png", "f_%x.png", "f_%04.png", "f_%d_%d.png", "f_%", "f_%-4d.png", "plain.png"}) {
    SequencePattern pattern;
    std::string error;
    EXPECT_FALSE(ParseSequencePattern(bad, &pattern, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(RenderSequencePatternTest, TellsPatternsFromPlainNames) {
  EXPECT_TRUE(HasSequenceConversion("a_%04d.png"));
  EXPECT_TRUE(HasSequenceConversion("a_%s.png"));  // meant as one, though malformed
  EXPECT_FALSE(HasSequenceConversion("100%%.png"));
  EXPECT_FALSE(HasSequenceConversion("clip.mov"));
}

TEST(RenderSequencePatternTest, FindsTheFirstRunOfExistingFiles) {
  SequencePattern pattern;
  std::string error;
  ASSERT_TRUE(ParseSequencePattern("f_%03d.png", &pattern, &error));
  struct Case {
    std::set<std::string> files;
    std::int64_t first, count;
  } cases[] = {
      {{"f_000.png", "f_001.png", "f_002.png"}, 0, 3},
      {{"f_001.png", "f_002.png"}, 1, 2},                // numbered from 1, as FFmpeg writes them
      {{"f_010.png", "f_011.png", "f_013.png"}, 10, 2},  // stops at the first gap
      {{"f_9999.png"}, 9999, 1},                         // the last number searched
      {{"g_000.png"}, 0, 0},                             // nothing matches
  };
  for (const Case& c : cases) {
    const SequenceRange range =
        FindSequence(pattern, [&c](const std::string& path) { return c.files.count(path) > 0; });
    EXPECT_EQ(range.first, c.count ? c.first : 0) << *c.files.begin();
    EXPECT_EQ(range.count, c.count) << *c.files.begin();
  }
}

}  // namespace
}  // namespace kiv::render
