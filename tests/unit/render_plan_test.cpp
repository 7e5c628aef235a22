/*
 * Checks how PlanRender turns parsed RenderOptions and the facts of an input into a RenderPlan:
 * frames of warm-up rendered but not written, the first frame index, the length of a loop's
 * cross-fade and how many frames are written. The plan also sets the output size, where decoding
 * starts and the frame counts derived from these. Requests the input cannot meet fail with
 * ExitCode::kInput and contradictory options with ExitCode::kUsage, and ShortRenderWarning reports
 * an input that ended before the length asked for.
 */
#include "tools/render/render_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kiv::render {
namespace {

// The program name goes in first, as argv[0], so the list reads like a real command line; anything
// but kRun fails the test.
RenderOptions Parsed(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "kiv-render");
  RenderOptions options;
  const ParseResult result =
      ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), &options);
  EXPECT_EQ(result.status, ParseStatus::kRun) << result.text;
  return options;
}

// A clip of `seconds` at 25 fps, or a still when `seconds` is 0.
InputFacts Input(double seconds) {
  InputFacts facts;
  facts.width = 320;
  facts.height = 180;
  if (seconds > 0.0) facts.rate = FrameRate{25, 1};
  facts.endless = seconds == 0.0;
  if (seconds > 0.0) {
    // Frames left from frame first: a 6 s clip at 25 fps holds 150 frames, so from first 50 it
    // gives 100, and from past its end 0, never less. A still gets no rate and no such count and
    // is marked endless.
    facts.framesFrom = [seconds](std::int64_t first, FrameRate rate) {
      return std::optional<std::int64_t>(
          std::max<std::int64_t>(0, std::llround(seconds * rate.Value()) - first));
    };
  }
  return facts;
}

// Frame numbers at 25 fps: 1 s is 25 frames.
TEST(RenderPlanTest, WarmUpLoopHeadAndWrittenFrames) {
  // With --at 2.4 the frame is 2.4 × 25 = 60, and warm-up covers all 60 frames before it unless
  // --warmup 0.2 cuts that to 5. A 0.5 s loop gives a cross-fade of 12.5, rounded to 13 frames,
  // and 150 - 13 = 137 written frames, after a second (25 frames) of warm-up. A still given --fps
  // 25 writes 100 frames.
  struct Case {
    const char* name;
    std::vector<const char*> arguments;
    double inputSeconds;
    std::int64_t warmup, first, loop, frames;
  } cases[] = {
      {"a clip, whole", {"-o", "a.mov"}, 6, 0, 0, 0, 150},
      {"from --start", {"-o", "a.mov", "--start", "2", "--duration", "1"}, 6, 0, 50, 0, 25},
      {"--warmup before --start",
       {"-o", "a.mov", "--start", "2", "--warmup", "0.4"},
       6,
       10,
       50,
       0,
       100},
      // --at: the frame at that time, everything before it as warm-up.
      {"--at", {"-o", "a.png", "--at", "2.4"}, 6, 60, 60, 0, 1},
      {"--at with a shorter warm-up",
       {"-o", "a.png", "--at", "2.4", "--warmup", "0.2"},
       6,
       5,
       60,
       0,
       1},
      {"--at 0", {"-o", "a.png", "--at", "0"}, 6, 0, 0, 0, 1},
      // A loop takes its cross-fade from the input after --start, then the loop;
      // a second of warm-up comes first.
      {"loop of a whole clip", {"-o", "a.mov", "--loop", "0.5"}, 6, 25, 0, 13, 137},
      {"loop with a duration",
       {"-o", "a.mov", "--loop", "1", "--duration", "4"},
       6,
       25,
       0,
       25,
       100},
      {"loop of a still", {"-o", "a.mov", "--loop", "1", "--fps", "25"}, 0, 25, 0, 25, 100},
      {"loop, own warm-up",
       {"-o", "a.mov", "--loop", "1", "--warmup", "0", "--start", "1"},
       6,
       0,
       25,
       25,
       100},
      {"a still alone", {"-o", "a.png"}, 0, 0, 0, 0, 1},
      {"a still as a clip", {"-o", "a.mov", "--fps", "25"}, 0, 0, 0, 0, 100},
  };
  for (const Case& c : cases) {
    const RenderOptions options = Parsed(c.arguments);
    RenderPlan plan;
    Failure failure;
    ASSERT_TRUE(PlanRender(options, Input(c.inputSeconds), &plan, &failure))
        << c.name << ": " << failure.message;
    EXPECT_EQ(plan.warmupFrames, c.warmup) << c.name;
    EXPECT_EQ(plan.firstIndex, c.first) << c.name;
    EXPECT_EQ(plan.loopFrames, c.loop) << c.name;
    EXPECT_EQ(plan.expectedFrames, c.frames) << c.name;
  }
}

// plan.frames stays empty because nothing asked for a length, yet expectedFrames still reads 150
// from the input.
TEST(RenderPlanTest, AVideoRendersUntilItEndsWhateverItsContainerSays) {
  RenderPlan plan;
  Failure failure;
  ASSERT_TRUE(PlanRender(Parsed({"-o", "a.mov"}), Input(6), &plan, &failure));
  EXPECT_FALSE(plan.frames);  // no limit: the input's end decides
  EXPECT_EQ(plan.expectedFrames, 150);
  EXPECT_EQ(plan.FramesRendered(), 150);
}

// With --at 3 and --warmup 1 decoding starts at 2 s. The whole-clip loop renders 25 warm-up
// frames, then the 25-frame cross-fade head, then 150 - 25 = 125 loop frames, and the first
// written frame is 25.
TEST(RenderPlanTest, DecodingStartsWhereTheWarmUpDoesButNotBeforeTheInput) {
  RenderPlan plan;
  Failure failure;
  ASSERT_TRUE(
      PlanRender(Parsed({"-o", "a.png", "--at", "3", "--warmup", "1"}), Input(6), &plan, &failure));
  EXPECT_DOUBLE_EQ(plan.DecodeFrom(), 2.0);
  ASSERT_TRUE(PlanRender(Parsed({"-o", "a.mov", "--loop", "1"}), Input(6), &plan, &failure));
  EXPECT_DOUBLE_EQ(plan.DecodeFrom(), 0.0);  // the warm-up reaches before the start
  EXPECT_EQ(plan.FirstWritten(), 25);
  EXPECT_EQ(plan.FramesRendered(), 25 + 25 + 125);
}

// Halving rounds up, so 161x91 becomes 81x46, and 1x1 stays 1x1; without --size the input's
// 320x180 becomes 160x90.
TEST(RenderPlanTest, ADraftIsHalfTheSize) {
  struct Case {
    std::vector<const char*> arguments;
    int width, height;
  } cases[] = {
      {{"-o", "a.mov", "--draft"}, 160, 90},
      {{"-o", "a.mov", "--draft", "--size", "1920x1080"}, 960, 540},
      {{"-o", "a.mov", "--draft", "--size", "161x91"}, 81, 46},
      {{"-o", "a.mov", "--draft", "--size", "1x1"}, 1, 1},
  };
  for (const Case& c : cases) {
    RenderPlan plan;
    Failure failure;
    ASSERT_TRUE(PlanRender(Parsed(c.arguments), Input(6), &plan, &failure));
    EXPECT_EQ(plan.size.width, c.width);
    EXPECT_EQ(plan.size.height, c.height);
    EXPECT_TRUE(plan.draft);
  }
}

// --start 6 is already the end of a 6 s input. A 5.6 s loop with a 1 s cross-fade needs 6.6 s,
// more than the 6 s there. A cross-fade longer than the loop contradicts the options themselves,
// so it is a usage error even for a still.
TEST(RenderPlanTest, RefusesWhatTheInputCannotGive) {
  struct Case {
    std::vector<const char*> arguments;
    double inputSeconds;
    ExitCode code;
    const char* message;
  } cases[] = {
      {{"-o", "a.mov", "--start", "6"}, 6, ExitCode::kInput, "the input ends before --start 6 s"},
      {{"-o", "a.png", "--at", "7.5"}, 6, ExitCode::kInput, "the input ends before --at 7.5 s"},
      {{"-o", "a.mov", "--loop", "1", "--duration", "5.6"},
       6,
       ExitCode::kInput,
       "the input holds 6 s from --start, too little for a 5.6 s loop and its 1 s cross-fade"},
      {{"-o", "a.mov", "--loop", "1", "--start", "4.6"},
       6,
       ExitCode::kInput,
       "the input holds 1.4 s from --start, too little for a loop with a 1 s cross-fade"},
      {{"-o", "a.mov", "--loop", "2", "--duration", "1"},
       0,
       ExitCode::kUsage,
       "the --loop cross-fade of 2 s is longer than the loop itself (1 s)"},
  };
  for (const Case& c : cases) {
    RenderPlan plan;
    Failure failure;
    EXPECT_FALSE(PlanRender(Parsed(c.arguments), Input(c.inputSeconds), &plan, &failure))
        << c.message;
    EXPECT_EQ(failure.code, c.code) << c.message;
    EXPECT_EQ(failure.message.rfind(c.message, 0), 0u) << failure.message;
  }
}

// A clip that ends early is no failure, but what was written is said.
TEST(RenderPlanTest, AShortInputIsWarnedAboutWithWhatWasWritten) {
  // An input of 4 s from --start 3.5 with 13 frames written: 13 / 25 = 0.52 s, against the 50
  // frames (2 s) asked for.
  Failure failure;
  RenderPlan plan;
  ASSERT_TRUE(PlanRender(Parsed({"--start", "3.5", "--duration", "2", "-o", "o.mov"}), Input(4.0),
                         &plan, &failure));
  EXPECT_EQ(ShortRenderWarning(plan, 13, 3.5),
            "the input ends 0.52 s after --start 3.5 s: wrote 13 frames (0.52 s) of the 50 "
            "frames (2 s) asked for");
  // Once as many frames as asked for are written there is nothing to say.
  EXPECT_EQ(ShortRenderWarning(plan, 50, 3.5), "");
  RenderPlan fromZero;
  ASSERT_TRUE(
      PlanRender(Parsed({"--frames", "10", "-o", "o.mov"}), Input(4.0), &fromZero, &failure));
  // From 0 the warning says where the input ends rather than how far past --start, and one frame
  // is written in the singular.
  EXPECT_EQ(ShortRenderWarning(fromZero, 1, 0.0),
            "the input ends at 0.04 s: wrote 1 frame (0.04 s) of the 10 frames (0.4 s) asked for");
  // Without a length asked for, a clip simply ends.
  RenderPlan whole;
  ASSERT_TRUE(PlanRender(Parsed({"-o", "o.mov"}), Input(4.0), &whole, &failure));
  EXPECT_EQ(ShortRenderWarning(whole, 3, 0.0), "");
}

}  // namespace
}  // namespace kiv::render
