/*
 * Runs the preview's input on a worker thread. Open reads the source's fixed facts on the caller's
 * thread and Start launches Run. Each Want posts a host time; Run fetches that frame, fits it
 * through an InputPreparer and publishes it as newest_. Requests and answers match by serial: Want
 * bumps wanted_, each pass of Run raises handled_ to the serial it read, and WaitForWanted blocks
 * until handled_ catches up. One mutex and condition variable guard the shared fields, while
 * source_, lengthFrames_ and lastSeconds_ are the worker's alone. A live webcam is read in a loop
 * without waiting for requests.
 */
#include "tools/preview/input_feed.h"

#include <chrono>

#include "tools/preview/input_time.h"
#include "tools/preview/webcam_source.h"
#include "tools/render/input_preparer.h"

namespace kiv::preview {
namespace {

// Video decodes forwards only: a step back of more than this reopens the clip.
constexpr double kBackwardSlack = 1e-3;
// A jump forward of more than this seeks instead of decoding every frame.
constexpr double kSeekAhead = 2.0;

}  // namespace

std::unique_ptr<InputFeed> InputFeed::Open(const std::string& input, presets::FrameSize demoSize,
                                           render::Failure* failure) {
  std::unique_ptr<InputFeed> feed(new InputFeed());
  feed->input_ = input;
  feed->demoSize_ = demoSize;
  // An empty input is never a capture device; it goes to the frame sources as the demo subject.
  feed->live_ = !input.empty() && IsCaptureDevice(input);
  feed->source_ = feed->live_ ? OpenWebcamSource(input, failure)
                              : render::OpenFrameSource(input, demoSize, failure);
  if (!feed->source_) return nullptr;
  const render::FrameSource& source = *feed->source_;
  feed->endless_ = source.Endless();
  // Only a clip has a media file behind it, and only a clip cannot go back.
  feed->reopenToGoBack_ = !source.MediaPath().empty();
  feed->width_ = source.Width();
  feed->height_ = source.Height();
  feed->rate_ = source.Rate();
  feed->description_ = source.Describe();
  feed->warnings_ = source.Warnings();
  // A source without a rate of its own is measured at 30/1 here; Fetch measures the length again
  // once a Want names another rate.
  const presets::FrameRate rate = feed->rate_.value_or(presets::FrameRate{30, 1});
  if (!feed->endless_) {
    if (const auto frames = source.FramesFrom(0, rate)) {
      feed->lengthSeconds_ = static_cast<double>(*frames) / rate.Value();
    }
  }
  return feed;
}

// stop_ is set under the lock, so a worker between testing its predicate and waiting cannot miss
// the wake-up; the join then waits out the fetch in progress.
InputFeed::~InputFeed() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::optional<double> InputFeed::LengthSeconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lengthSeconds_;
}

void InputFeed::Start(int width, int height) {
  worker_ = std::thread([this, width, height] { Run(width, height); });
}

void InputFeed::Want(double hostSeconds, presets::FrameRate rate) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wantedSeconds_ = hostSeconds;
    wantedRate_ = rate;
    ++wanted_;
  }
  changed_.notify_all();
}

std::shared_ptr<const render::Image> InputFeed::Newest() {
  std::lock_guard<std::mutex> lock(mutex_);
  return newest_;
}

std::shared_ptr<const render::Image> InputFeed::WaitForWanted() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The serial is read under the lock, so only Wants made before this call are waited for.
  const std::uint64_t wanted = wanted_;
  // A live input has no "wanted" picture: its next one will do.
  changed_.wait(lock, [&] { return stop_ || handled_ >= wanted; });
  return newest_;
}

std::vector<std::string> InputFeed::TakeErrors() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> errors;
  errors.swap(errors_);
  return errors;
}

void InputFeed::Run(int width, int height) {
  render::InputPreparer preparer(width, height);
  std::shared_ptr<const render::Image> lastSource, lastPrepared;
  for (;;) {
    double seconds = 0.0;
    presets::FrameRate rate;
    std::uint64_t serial = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Wakes for stop, for a new request, or at once when live. Only the latest request's values
      // are read, so requests that arrive while a fetch runs are skipped.
      changed_.wait(lock, [&] { return stop_ || live_ || wanted_ != handled_; });
      if (stop_) return;
      seconds = wantedSeconds_;
      rate = wantedRate_;
      serial = wanted_;
    }
    std::string error;
    std::shared_ptr<const render::Image> picture =
        live_ ? source_->FrameAt(0, 0.0, &error) : Fetch(seconds, rate, &error);
    // When the source hands back the same image pointer again, preparing is skipped and the
    // prepared copy is reused.
    if (picture && picture != lastSource) {
      lastSource = picture;
      lastPrepared = std::make_shared<const render::Image>(preparer.Prepare(*picture));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A failed fetch keeps the previous newest_ but still raises handled_, so WaitForWanted
      // returns null-or-old rather than hanging; max never lets handled_ go back.
      if (picture) newest_ = lastPrepared;
      if (!error.empty()) errors_.push_back(error);
      handled_ = std::max(handled_, serial);
    }
    changed_.notify_all();
    if (live_ && !picture) {
      // A camera that stopped: try again now and then, not in a tight loop.
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait_for(lock, std::chrono::seconds(1), [&] { return stop_; });
      if (stop_) return;
    }
  }
}

std::shared_ptr<const render::Image> InputFeed::Fetch(double hostSeconds, presets::FrameRate rate,
                                                      std::string* error) {
  // The length depends on the rate, so it is measured again whenever the wanted rate changes,
  // until the input has been found to end early.
  if (!endless_ && !endFound_ &&
      (!lengthRate_ || lengthRate_->numerator != rate.numerator ||
       lengthRate_->denominator != rate.denominator)) {
    lengthRate_ = rate;
    lengthFrames_ = source_->FramesFrom(0, rate);
    std::lock_guard<std::mutex> lock(mutex_);
    if (lengthFrames_) lengthSeconds_ = static_cast<double>(*lengthFrames_) / rate.Value();
  }
  // Two tries: the first may run past the real end and shorten the length, and the second fetches
  // at the time looped with that length; a second miss is an error.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const InputTime time = LoopedInputTime(hostSeconds, rate, lengthFrames_);
    // Stepping back more than the slack means the loop wrapped or the host time went back; a clip
    // decodes only forwards, so it is reopened from its start.
    if (reopenToGoBack_ && lastSeconds_ && time.seconds < *lastSeconds_ - kBackwardSlack) {
      if (!Reopen(error)) return nullptr;
    }
    // For example, last fetch at 1.0 s and now 5.0 s: the 4 s jump exceeds kSeekAhead, so the
    // source seeks instead of decoding every frame between. After a reopen, the distance counts
    // from 0.
    if (reopenToGoBack_ && time.seconds - lastSeconds_.value_or(0.0) > kSeekAhead &&
        !source_->SeekTo(time.seconds, error)) {
      return nullptr;
    }
    auto picture = source_->FrameAt(time.index, time.seconds, error);
    // A null picture with an error set is a read failure and is returned as is; null with no error
    // means the input ran out at this index.
    if (picture || !error->empty()) {
      lastSeconds_ = time.seconds;
      return picture;
    }
    // The input ended before it said it would (or never said): it is this long.
    if (time.index <= 0) {
      *error = "'" + input_ + "' has no frame to show";
      return nullptr;
    }
    // For example, frame 240 of a clip of 240 frames (0 to 239) comes back empty, so the length
    // becomes 240 and the retry loops to frame 240 mod 240 = 0.
    lengthFrames_ = time.index;
    endFound_ = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lengthSeconds_ = static_cast<double>(time.index) / rate.Value();
    }
    if (reopenToGoBack_ && !Reopen(error)) return nullptr;
  }
  *error = "'" + input_ + "' ended where it should loop";
  return nullptr;
}

// The source is replaced only on success, so a failed reopen keeps the old one; clearing
// lastSeconds_ makes the next fetch measure its seek distance from 0.
bool InputFeed::Reopen(std::string* error) {
  render::Failure failure;
  auto source = render::OpenFrameSource(input_, demoSize_, &failure);
  if (!source) {
    *error = failure.message;
    return false;
  }
  source_ = std::move(source);
  lastSeconds_.reset();
  return true;
}

}  // namespace kiv::preview
