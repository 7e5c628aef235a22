#pragma once
// Video outputs through FFmpeg: ProRes 4444 or HAP Alpha in .mov, H.264 in .mp4,
// and GIF.
#include <memory>
#include <optional>
#include <string>

#include "tools/render/alpha.h"
#include "tools/render/audio_track.h"
#include "tools/render/cli_options.h"
#include "tools/render/frame.h"
#include "tools/render/output_format.h"

namespace kiv::render {

struct VideoSettings {
  OutputKind kind = OutputKind::kMovProRes;
  int width = 0;  // of the frames; the file's may be padded (EncodedSize)
  int height = 0;
  FrameRate rate;
  bool premultiplied = false;      // keep the premultiplied colour (alpha formats)
  Rgb background;                  // under the picture and in the padding (opaque formats)
  std::optional<AudioPlan> audio;  // .mov and .mp4: the input's audio to carry over
};

// Writes to `path` (the container is chosen by the kind, not the file name, so
// a temporary name works). Null with `error` set when an encoder cannot start.
std::unique_ptr<FrameSink> OpenVideoWriter(const std::string& path, const VideoSettings& settings,
                                           std::string* error);

}  // namespace kiv::render
