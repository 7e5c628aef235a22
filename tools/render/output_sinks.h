#pragma once
// Every output a render writes, opened before it starts: checked for a place
// to be created (exit code 5 naming the user's path), staged in the render's
// transaction, and described for the summary.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/audio_track.h"
#include "tools/render/cli_options.h"
#include "tools/render/failure.h"
#include "tools/render/frame.h"
#include "tools/render/output_transaction.h"
#include "tools/render/render_plan.h"

namespace kiv::render {

struct OutputSinks {
  std::vector<std::unique_ptr<FrameSink>> sinks;
  std::vector<std::string> described;  // "out.mov (ProRes 4444 with audio)", in order
};

struct OutputContext {
  std::optional<AudioPlan> audio;  // the input's audio, for .mov, .mp4 and .webm
  std::int64_t numberOffset = 0;   // with --keep-numbers: the input's number of frame 0
};

// Checks that every output (and the contact sheet and --save-preset file) can
// be created, before anything is rendered.
Failure CheckOutputsCreatable(const RenderOptions& options);

Failure OpenOutputs(const RenderOptions& options, const RenderPlan& plan,
                    const OutputContext& context, OutputTransaction& transaction,
                    OutputSinks* outputs);

// Warnings for outputs whose encoder takes the frames only padded.
std::vector<std::string> PaddingWarnings(const RenderOptions& options, FrameSize size);

}  // namespace kiv::render
