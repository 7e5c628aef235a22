#pragma once
// Where the renderer's input pictures come from: the demo subject, a still
// image, an image sequence or a video.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/render/cli_options.h"
#include "tools/render/failure.h"
#include "tools/render/image.h"

namespace kiv::render {

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The input's own frame rate, when it has one.
  virtual std::optional<FrameRate> Rate() const { return std::nullopt; }
  // True for inputs without an end of their own (a still, the demo): they
  // render for a default duration unless told otherwise.
  virtual bool Endless() const = 0;
  // How many frames are left from output frame `firstIndex` on at `rate`, when
  // the input knows (a guess for videos, whose end decides).
  virtual std::optional<std::int64_t> FramesFrom(std::int64_t firstIndex, FrameRate rate) const = 0;

  // The picture shown at output frame `index`, `seconds` = index / rate into the
  // input. Straight alpha, top row first. A frame that repeats may come back as
  // the same object. Null at the end of the input (error empty) or on failure.
  virtual std::shared_ptr<const Image> FrameAt(std::int64_t index, double seconds,
                                               std::string* error) = 0;

  // For the summary line: "clip.mov (prores, alpha)".
  virtual std::string Describe() const = 0;
};

// The demo subject when `input` is empty; otherwise a sequence for a frame
// pattern, a still for an image file, a video for anything else FFmpeg reads.
// `demoSize` sizes the demo subject. `start` (seconds) lets a video seek.
std::unique_ptr<FrameSource> OpenFrameSource(const std::string& input, FrameSize demoSize,
                                             double start, Failure* failure);

}  // namespace kiv::render
