#pragma once
// Which frames a render runs, from the command line and what the input is:
//
//   warm-up frames   rendered and dropped, so the plug-in's fields are warm
//   loop head        a loop's cross-fade frames, blended into its tail
//   written frames   what the outputs receive
//
// Frame numbers count output frames from the input's start at the output rate;
// frame n is shown at host time n / rate. Warm-up may reach before the input's
// start (negative numbers): the input's first picture is held there while the
// host clock runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/cli_options.h"
#include "tools/render/failure.h"

namespace kiv::render {

// What the plan needs to know of the input.
struct InputFacts {
  int width = 0;
  int height = 0;
  std::optional<FrameRate> rate;  // its own frame rate, when it has one
  bool endless = false;           // a still or the demo subject
  // Frames left from a frame number on at a rate, when the input knows.
  std::function<std::optional<std::int64_t>(std::int64_t, FrameRate)> framesFrom;
};

struct RenderPlan {
  FrameRate rate;
  FrameSize size;                              // what the plug-in renders and the outputs get
  std::int64_t warmupFrames = 0;               // rendered first and dropped
  std::int64_t firstIndex = 0;                 // the first frame after the warm-up
  std::int64_t loopFrames = 0;                 // of the frames from firstIndex on, the loop's head
  std::optional<std::int64_t> frames;          // frames written at most; none: until the input ends
  std::optional<std::int64_t> expectedFrames;  // frames written, as far as the input tells
  bool draft = false;

  std::int64_t FirstWritten() const { return firstIndex + loopFrames; }
  // Seconds into the input where decoding starts (never before its start).
  double DecodeFrom() const;
  // Frames the plug-in is expected to render in all, when known.
  std::optional<std::int64_t> FramesRendered() const;
};

inline constexpr double kDefaultSeconds = 4.0;     // for inputs without an end of their own
inline constexpr double kLoopWarmupSeconds = 1.0;  // before a loop's head, unless --warmup
inline constexpr FrameSize kDemoSize{960, 540};

// False with `failure` set when the input cannot give what is asked (it ends
// before --start or --at, or is too short for the loop).
bool PlanRender(const RenderOptions& options, const InputFacts& input, RenderPlan* plan,
                Failure* failure);

// After the render: when the input ended before the frames asked for were all
// written, what was written, as a warning; empty otherwise.
std::string ShortRenderWarning(const RenderPlan& plan, std::int64_t written, double start);

}  // namespace kiv::render
