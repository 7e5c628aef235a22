#pragma once
// A picture on its way through the renderer, and the stages it passes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/render/image.h"

namespace kiv::render {

// An input picture ready for the plug-in: premultiplied, output-sized, bottom
// row first. Shared, because a still repeats one picture for every frame.
struct InputFrame {
  std::int64_t index = 0;  // output frame number, counted from the input's start
  double seconds = 0.0;    // index / frame rate: the host time of the frame
  std::shared_ptr<const Image> picture;
};

// A rendered picture: premultiplied, top row first (the stage turns GL's
// bottom-first rows round while it copies them out).
struct Frame {
  std::int64_t index = 0;
  double seconds = 0.0;
  Image image;
};

// Turns input frames (bottom row first) into rendered frames (top row first),
// possibly a few frames late (the readback of frame n may finish while frame
// n + 2 is drawn).
class FrameStage {
 public:
  virtual ~FrameStage() = default;
  // Takes one frame; appends every frame finished meanwhile, in order.
  virtual bool Push(InputFrame input, std::vector<Frame>* finished, std::string* error) = 0;
  // Finishes every frame still in flight.
  virtual bool Flush(std::vector<Frame>* finished, std::string* error) = 0;
};

// Between the plug-in and the sinks: takes rendered frames (premultiplied, top
// row first) in order and hands on the frames to write, possibly changed,
// fewer or later.
class FrameFilter {
 public:
  virtual ~FrameFilter() = default;
  virtual bool Take(Frame frame, std::vector<Frame>* out, std::string* error) = 0;
  // After the last frame: hands on what it still holds.
  virtual bool Finish(std::vector<Frame>* out, std::string* error) = 0;
};

// Where rendered frames go: a file, a video, a contact sheet.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // `frame` is premultiplied and top row first.
  virtual bool Write(const Frame& frame, std::string* error) = 0;
  // Completes the file after the last frame.
  virtual bool Finish(std::string* error) = 0;
};

}  // namespace kiv::render
