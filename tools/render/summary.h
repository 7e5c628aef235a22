#pragma once
// The line a finished render ends with, such as
//   kiv-render: 120 frames 1920x1080 at 29.97 fps from clip.mov (h264) -> out.mov (ProRes 4444)
//   in 40.0 s (3.0 fps) on llvmpipe (LLVM 15.0.6, 256 bits)
// The rate counts every frame rendered, warm-up included, so it tells how long
// a longer render of the same kind would take.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/cli_options.h"

namespace kiv::render {

struct SummaryFacts {
  std::int64_t written = 0;   // frames the outputs received
  std::int64_t rendered = 0;  // frames the plug-in rendered, warm-up and loop head included
  std::int64_t warmup = 0;    // of those, rendered only to warm up
  FrameSize size;
  FrameRate rate;
  std::string input;                 // the input as FrameSource::Describe gives it
  std::vector<std::string> outputs;  // "out.mov (ProRes 4444)", in order
  double seconds = 0.0;              // wall time
  double loopSeconds = 0.0;          // the loop's cross-fade; 0: no loop
  bool draft = false;
  std::string renderer;  // the GL renderer's name; empty: not named
};

std::string FormatSummary(const SummaryFacts& facts);

}  // namespace kiv::render
