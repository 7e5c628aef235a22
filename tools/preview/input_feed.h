#pragma once
// The preview's input on a thread of its own: the renderer's frame sources
// (demo subject, still, sequence, clip) or a webcam, decoded and prepared for
// the plug-in (fitted into its size, premultiplied, bottom row first) while the
// window goes on drawing. Clips and sequences loop.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/presets/render_values.h"
#include "tools/render/failure.h"
#include "tools/render/frame_source.h"
#include "tools/render/image.h"

namespace kiv::preview {

class InputFeed {
 public:
  // `input`: as kiv-render takes it, or a capture device (/dev/video0); empty:
  // the demo subject, drawn at `demoSize`. Fails with exit code 3.
  static std::unique_ptr<InputFeed> Open(const std::string& input, presets::FrameSize demoSize,
                                         render::Failure* failure);
  ~InputFeed();
  InputFeed(const InputFeed&) = delete;
  InputFeed& operator=(const InputFeed&) = delete;

  const std::string& Input() const { return input_; }
  bool Live() const { return live_; }
  bool Endless() const { return endless_; }
  // The input's own picture size and frame rate.
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::optional<presets::FrameRate> Rate() const { return rate_; }
  const std::string& Describe() const { return description_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }
  // Seconds in one pass, when the input ends: the whole clip or sequence at
  // the rate last wanted.
  std::optional<double> LengthSeconds();

  // Starts the thread; pictures are prepared at width x height from then on.
  void Start(int width, int height);
  // Asks for the picture at a host time; returns at once.
  void Want(double hostSeconds, presets::FrameRate rate);
  // The newest prepared picture (null before the first), perhaps older than
  // the one wanted last.
  std::shared_ptr<const render::Image> Newest();
  // Waits until the picture of the last Want is ready and answers it; null
  // when it could not be read (TakeErrors says why).
  std::shared_ptr<const render::Image> WaitForWanted();
  // What went wrong since the last call: a frame that did not decode, a
  // webcam that stopped.
  std::vector<std::string> TakeErrors();

 private:
  InputFeed() = default;
  void Run(int width, int height);
  std::shared_ptr<const render::Image> Fetch(double hostSeconds, presets::FrameRate rate,
                                             std::string* error);
  bool Reopen(std::string* error);

  std::string input_;
  presets::FrameSize demoSize_;
  std::unique_ptr<render::FrameSource> source_;  // the worker's alone once started
  bool live_ = false, endless_ = false, reopenToGoBack_ = false;
  int width_ = 0, height_ = 0;
  std::optional<presets::FrameRate> rate_;
  std::string description_;
  std::vector<std::string> warnings_;
  // The worker's: frames in one pass at `lengthRate_` (the source's word, or
  // where it ran out), and the input time of the last picture fetched.
  std::optional<std::int64_t> lengthFrames_;
  std::optional<presets::FrameRate> lengthRate_;
  bool endFound_ = false;
  std::optional<double> lastSeconds_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  double wantedSeconds_ = 0.0;
  presets::FrameRate wantedRate_;
  std::uint64_t wanted_ = 0, handled_ = 0;  // request serials
  std::shared_ptr<const render::Image> newest_;
  std::optional<double> lengthSeconds_;
  std::vector<std::string> errors_;
  std::thread worker_;
};

}  // namespace kiv::preview
