#pragma once
// Where the renderer's input pictures come from: the demo subject, a still
// image, an image sequence or a video.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

  // The input's own number of output frame `index`, for outputs that keep the
  // input's numbering: a sequence's file number, otherwise the index.
  virtual std::int64_t NumberOf(std::int64_t index) const { return index; }

  // What the user should know about the input although it renders (files
  // missing from a sequence).
  virtual std::vector<std::string> Warnings() const { return {}; }

  // Moves a video to just before `seconds`, so a render that starts late does
  // not decode all that comes before. Other inputs need not move.
  virtual bool SeekTo(double seconds, std::string* error) { return true; }

  // The media file whose other streams (its audio) go with these pictures;
  // empty for the demo, stills and sequences.
  virtual std::string MediaPath() const { return {}; }
};

// The demo subject when `input` is empty; otherwise a sequence for a frame
// pattern, a still for an image file, a video for anything else FFmpeg reads.
// `demoSize` sizes the demo subject.
std::unique_ptr<FrameSource> OpenFrameSource(const std::string& input, FrameSize demoSize,
                                             Failure* failure);

}  // namespace kiv::render
