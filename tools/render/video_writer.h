#pragma once
// Video outputs through FFmpeg: ProRes and HAP in .mov, H.264 and H.265 in .mp4,
// VP9 with alpha in .webm, and GIF.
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
  std::optional<AudioPlan> audio;  // .mov, .mp4, .webm: the input's audio to carry over
  std::optional<int> crf;          // H.264, H.265, VP9; none: the encoder's default here
  std::string speed;               // H.264, H.265 speed preset; empty: medium
  // The encoder's own threads; 0: FFmpeg's choice for the machine. Kept at 0 for
  // H.264 and H.265, whose streams depend on it.
  int threads = 0;
};

// Writes to `path` (the container is chosen by the kind, not the file name, so
// a temporary name works). Null with `error` set when an encoder cannot start.
std::unique_ptr<FrameSink> OpenVideoWriter(const std::string& path, const VideoSettings& settings,
                                           std::string* error);

}  // namespace kiv::render
