/*
 * Turns the command line and the input's facts into a RenderPlan: the output rate and size, the
 * warm-up frames, the loop head and the frames to write. PlanRender settles the rate first,
 * because every frame count after it is measured at that rate. It then takes the first frame from
 * --at or --start and asks the input how many frames are left from there. The written count comes
 * from --frames, --duration, stills, endless inputs or the loop, tried in that order. A failed
 * check fills `failure` and leaves `plan` untouched; ShortRenderWarning compares the finished
 * render against the plan.
 */
#include "tools/render/render_plan.h"

#include <algorithm>
#include <cmath>

#include "tools/presets/decimal_text.h"

namespace kiv::render {
namespace {

// Rounds to the nearest frame: 1.5 s at 30/1 gives 45, and 0.016 s at 30/1 gives llround(0.48),
// which is 0.
std::int64_t FramesIn(double seconds, FrameRate rate) {
  return static_cast<std::int64_t>(std::llround(seconds * rate.Value()));
}

std::string Seconds(double seconds) { return presets::FormatDecimal(seconds, 3) + " s"; }

// A still picture needs one frame; anything else a clip's worth.
bool OnlyStills(const RenderOptions& options) {
  // A contact sheet needs many frames even when every output is a PNG still, and no outputs at all
  // never counts as stills only.
  if (options.outputs.empty() || !options.contactSheet.empty()) return false;
  for (const Output& output : options.outputs) {
    if (output.kind != OutputKind::kPngStill) return false;
  }
  return true;
}

}  // namespace

double RenderPlan::DecodeFrom() const {
  // Warm-up that reaches before the input's start clamps to 0 s: firstIndex 10 with 30 warm-up
  // frames at 30 fps gives -20/30, so decoding starts at 0.
  return std::max(0.0, static_cast<double>(firstIndex - warmupFrames) / rate.Value());
}

std::optional<std::int64_t> RenderPlan::FramesRendered() const {
  // Unknown when the frame count is open-ended; otherwise warm-up, loop head and written frames
  // are all rendered.
  if (!expectedFrames) return std::nullopt;
  return warmupFrames + loopFrames + *expectedFrames;
}

bool PlanRender(const RenderOptions& options, const InputFacts& input, RenderPlan* plan,
                Failure* failure) {
  RenderPlan result;
  // --fps wins, then the input's own rate, then 30/1.
  result.rate = options.fps ? *options.fps : input.rate.value_or(FrameRate{30, 1});
  result.size = options.size.value_or(FrameSize{input.width, input.height});
  result.draft = options.draft;
  if (options.draft) {
    // Halves and rounds up, never below 1: 1919 becomes 960, and 1 stays 1.
    result.size.width = std::max(1, (result.size.width + 1) / 2);
    result.size.height = std::max(1, (result.size.height + 1) / 2);
  }
  const FrameRate rate = result.rate;
  // None when the input has no framesFrom or cannot tell; it always counts at the plan's final
  // rate.
  auto available = [&](std::int64_t from) {
    return input.framesFrom ? input.framesFrom(from, rate) : std::nullopt;
  };

  if (options.at) {
    result.firstIndex = FramesIn(*options.at, rate);
    // All of the input before the frame, unless told otherwise.
    result.warmupFrames = options.warmup ? FramesIn(*options.warmup, rate) : result.firstIndex;
    result.frames = 1;
    result.expectedFrames = 1;
    const auto left = available(result.firstIndex);
    // Only a known zero fails; an unknown count lets the render try.
    if (left && *left == 0) {
      *failure = Fail(ExitCode::kInput, "the input ends before --at " + Seconds(*options.at));
      return false;
    }
    *plan = result;
    return true;
  }

  result.firstIndex = FramesIn(options.start, rate);
  // A --loop that rounds to zero frames still gets a head of one frame.
  result.loopFrames = options.loop ? std::max<std::int64_t>(1, FramesIn(*options.loop, rate)) : 0;
  const double warmup = options.warmup.value_or(options.loop ? kLoopWarmupSeconds : 0.0);
  result.warmupFrames = FramesIn(warmup, rate);
  const auto left = available(result.firstIndex);
  if (left && *left == 0) {
    *failure = Fail(ExitCode::kInput, "the input ends before --start " + Seconds(options.start));
    return false;
  }

  // --frames beats --duration, and both beat every default below; a --duration that rounds to zero
  // still writes one frame.
  if (options.frames) {
    result.frames = *options.frames;
  } else if (options.duration) {
    result.frames = std::max<std::int64_t>(1, FramesIn(*options.duration, rate));
  } else if (OnlyStills(options) && !options.loop) {
    result.frames = 1;
  } else if (input.endless) {
    result.frames = FramesIn(kDefaultSeconds, rate);
  } else if (options.loop) {
    // The loop is what the input holds after its head.
    if (!left) {
      *failure =
          Fail(ExitCode::kInput, "the input's length is unknown: give --duration for the --loop");
      return false;
    }
    // The input after --start must hold the head and a loop at least as long: --loop 1 s at 30 fps
    // needs 60 frames, and 90 left gives 60 written frames after a 30-frame head.
    if (*left < 2 * result.loopFrames) {
      *failure = Fail(ExitCode::kInput,
                      "the input holds " + Seconds(static_cast<double>(*left) / rate.Value()) +
                          " from --start, too little for a loop with a " + Seconds(*options.loop) +
                          " cross-fade (it takes twice that at least)");
      return false;
    }
    result.frames = *left - result.loopFrames;
  }

  if (options.loop) {
    const std::int64_t head = result.loopFrames;
    // Checks an explicit --frames or --duration too: the head plus the written frames must fit in
    // what is left.
    if (left && head + *result.frames > *left) {
      const double has = static_cast<double>(*left) / rate.Value();
      *failure =
          Fail(ExitCode::kInput,
               "the input holds " + Seconds(has) + " from --start, too little for a " +
                   Seconds(static_cast<double>(*result.frames) / rate.Value()) + " loop and its " +
                   Seconds(*options.loop) + " cross-fade; give a shorter --duration or --loop");
      return false;
    }
    // The head is blended into the loop's tail, so the loop must be at least as long as the head.
    if (*result.frames < head) {
      *failure = Fail(ExitCode::kUsage,
                      "the --loop cross-fade of " + Seconds(*options.loop) +
                          " is longer than the loop itself (" +
                          Seconds(static_cast<double>(*result.frames) / rate.Value()) + ")");
      return false;
    }
  }
  // A video's length is a guess from its container: it bounds the expectation,
  // not the render, which ends where the input does.
  result.expectedFrames = result.frames;
  // A loop's count was already checked against the input, so it stays as planned. Otherwise an
  // open count expects what is left, and an unknown length leaves both none.
  if (left && !options.loop) {
    result.expectedFrames = result.frames ? std::min(*result.frames, *left) : *left;
  }
  *plan = result;
  return true;
}

std::string ShortRenderWarning(const RenderPlan& plan, std::int64_t written, double start) {
  // No warning without a limit or when every frame asked for was written.
  if (!plan.frames || written >= *plan.frames) return "";
  const double rate = plan.rate.Value();
  auto frames = [rate](std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " frame (" : " frames (") +
           Seconds(static_cast<double>(count) / rate) + ")";
  };
  // Counts time from --start when there is one: 48 frames at 24 fps after --start 5 s reads "2.000
  // s after --start 5.000 s".
  const std::string where = start > 0.0 ? Seconds(static_cast<double>(written) / rate) +
                                              " after --start " + Seconds(start)
                                        : "at " + Seconds(static_cast<double>(written) / rate);
  return "the input ends " + where + ": wrote " + frames(written) + " of the " +
         frames(*plan.frames) + " asked for";
}

}  // namespace kiv::render
