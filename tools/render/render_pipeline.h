#pragma once
// The render loop: decoding, rendering and encoding on three threads joined by
// short queues, so that each works while the others do.
//
//   decoder thread:  source -> fit and premultiply   -> queue
//   calling thread:  queue  -> stage (GL, readback)  -> queue
//   encoder thread:  queue  -> flip -> every sink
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
  std::int64_t firstIndex = 0;             // output frame number of the first frame
  std::optional<std::int64_t> frameLimit;  // none: until the input ends
  FrameRate rate;
  int width = 0;
  int height = 0;
};

// Called on the encoder thread after each frame has reached every sink.
using ProgressCallback = std::function<void(std::int64_t framesDone)>;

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
