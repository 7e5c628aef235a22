/*
 * Checks FormatSummary, which turns the SummaryFacts of a finished render into one line. The line
 * holds the frame count, size, rate, input, outputs joined by commas and a final "and", elapsed
 * time and speed, plus optional phrases for warm-up, loops, draft mode and the renderer. Facts()
 * builds a baseline that each test copies and changes a few fields of.
 */
#include <gtest/gtest.h>

#include "tools/render/summary.h"

namespace kiv::render {
namespace {

// 120 frames rendered in 40.0 s is where the baseline's "(3.0 fps)" comes from.
SummaryFacts Facts() {
  SummaryFacts facts;
  facts.written = facts.rendered = 120;
  facts.size = {160, 90};
  facts.rate = {30, 1};
  facts.input = "clip.mov (h264)";
  facts.outputs = {"a.mov (ProRes 4444)", "a.mp4 (H.264)", "s.png (contact sheet)"};
  facts.seconds = 40.0;
  return facts;
}

TEST(RenderSummaryTest, NamesFramesSizeRateInputOutputsAndSpeed) {
  EXPECT_EQ(FormatSummary(Facts()),
            "kiv-render: 120 frames 160x90 at 30 fps from clip.mov (h264) -> a.mov (ProRes "
            "4444), a.mp4 (H.264) and s.png (contact sheet) in 40.0 s (3.0 fps)");
}

// A rate is printed as a short decimal when it has one and as a fraction otherwise: 30000/1001
// gives 29.97, 24000/1001 gives 23.976, 25/2 and 12500/1000 both give 12.5, and 10/3 stays 10/3.
TEST(RenderSummaryTest, RatesAreShownAsTheyAreKnown) {
  struct Case {
    FrameRate rate;
    const char* text;
  } cases[] = {{{30000, 1001}, " at 29.97 fps "}, {{24000, 1001}, " at 23.976 fps "},
               {{60000, 1001}, " at 59.94 fps "}, {{25, 1}, " at 25 fps "},
               {{12500, 1000}, " at 12.5 fps "},  {{25, 2}, " at 12.5 fps "},
               {{10, 3}, " at 10/3 fps "}};
  for (const Case& c : cases) {
    SummaryFacts facts = Facts();
    facts.rate = c.rate;
    const std::string text = FormatSummary(facts);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
}

// The speed counts every frame rendered, so one frame after a long warm-up
// still tells how fast a full render would go.
TEST(RenderSummaryTest, WarmUpFramesCountTowardsTheSpeed) {
  // Speed divides rendered, not written, by the seconds: 46 frames in 2.0 s is 23.0 fps, and
  // because the two counts differ the line names the 46 rendered frames and uses the singular
  // "frame" for the one written.
  SummaryFacts facts = Facts();
  facts.written = 1;
  facts.rendered = 46;
  facts.warmup = 45;
  facts.outputs = {"at.png (PNG)"};
  facts.seconds = 2.0;
  EXPECT_EQ(FormatSummary(facts),
            "kiv-render: 1 frame 160x90 at 30 fps from clip.mov (h264) after 45 warm-up frames "
            "-> at.png (PNG) in 2.0 s (46 frames rendered at 23.0 fps)");
}

TEST(RenderSummaryTest, SaysWhenItIsALoopOrADraft) {
  SummaryFacts facts = Facts();
  facts.loopSeconds = 0.5;
  facts.draft = true;
  const std::string text = FormatSummary(facts);
  EXPECT_NE(text.find("a seamless loop (0.5 s cross-fade)"), std::string::npos) << text;
  EXPECT_NE(text.find("as a draft (half size, Render_Scale 50%)"), std::string::npos) << text;
}

// The renderer in use closes the line, so a user sees whether a GPU did the work.
TEST(RenderSummaryTest, EndsWithTheRendererWhenNamed) {
  // The renderer is appended after " on " at the very end; the baseline sets none, and then no "
  // on " appears at all.
  SummaryFacts facts = Facts();
  facts.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  const std::string text = FormatSummary(facts);
  const std::string end = " on llvmpipe (LLVM 15.0.6, 256 bits)";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
  EXPECT_EQ(FormatSummary(Facts()).find(" on "), std::string::npos);
}

}  // namespace
}  // namespace kiv::render
