#pragma once
// The render loop: decoding, rendering and encoding on three threads joined by
// short queues, so that each works while the others do.
//
//   decoder thread:  source -> fit and premultiply   -> queue
//   calling thread:  queue  -> stage (GL, readback)  -> queue
//   encoder thread:  queue  -> (drop warm-up) -> filter -> every sink
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tools/render/cli_options.h"
#include "tools/render/failure.h"
#include "tools/render/frame.h"
#include "tools/render/frame_source.h"

namespace kiv::render {

struct PipelineSettings {
  // Rendered first and dropped, so the plug-in's fields are warm: frames
  // firstIndex - warmupFrames .. firstIndex - 1. Before the input's start its
  // first picture is held while the host clock runs.
  std::int64_t warmupFrames = 0;
  std::int64_t firstIndex = 0;             // output frame number of the first frame kept
  std::optional<std::int64_t> frameLimit;  // frames kept; none: until the input ends
  FrameRate rate;
  int width = 0;
  int height = 0;
  FrameFilter* filter = nullptr;  // between the kept frames and the sinks, when set
  // Every step of a frame on the calling thread, the frame read back before the
  // next one is read: the reference the overlapped render must match.
  bool serial = false;
};

// Called on the encoder thread after each rendered frame (warm-up included)
// has been dealt with.
using ProgressCallback = std::function<void(std::int64_t framesRendered)>;

// Runs the whole render; the stage is used on the calling thread only (its GL
// context is current there). The sinks are finished here too. `framesDone`
// counts the frames every sink received.
Failure RunPipeline(FrameSource& source, FrameStage& stage, const std::vector<FrameSink*>& sinks,
                    const PipelineSettings& settings, const ProgressCallback& progress,
                    std::int64_t* framesDone);

// Asks a running pipeline to stop (safe from a signal handler); it then ends
// with ExitCode::kInterrupted.
void RequestPipelineStop();

}  // namespace kiv::render
