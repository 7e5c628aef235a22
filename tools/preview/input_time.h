#pragma once
// Which input frame the preview shows at a host time: clips and sequences loop
// over their length; stills, the demo subject and webcams have no end.
#include <cstdint>
#include <optional>

#include "tools/presets/render_values.h"

namespace kiv::preview {

struct InputTime {
  std::int64_t index = 0;  // the input's frame at the rate, as kiv-render numbers it
  double seconds = 0.0;    // into the input
};

// `lengthFrames`: frames in one pass of the input at `rate`, when it ends.
// Within the first pass (and for endless inputs) the frame is the host time's
// nearest frame and its seconds the host time itself, as in kiv-render; after
// that the input starts over.
InputTime LoopedInputTime(double hostSeconds, presets::FrameRate rate,
                          std::optional<std::int64_t> lengthFrames);

}  // namespace kiv::preview
