/*
 * Holds the host clock and decides on each Tick which host time the plug-in draws next. Frame by
 * frame, index_ is the truth and seconds_ is always derived from it through IndexSeconds. In real
 * time, seconds_ grows by wall-clock deltas and the index is derived by rounding. Step, Scrub,
 * SetMode and SetRate set redraw_ so the next Tick shows the new position. A forward step frame by
 * frame queues every frame it passes in stepsDue_, and Tick hands those out one per call before
 * anything else.
 */
#include "tools/preview/transport.h"

#include <algorithm>
#include <cmath>

namespace kiv::preview {

Transport::Transport(ClockMode mode, presets::FrameRate rate, double startSeconds, bool playing)
    : mode_(mode), rate_(rate), playing_(playing) {
  // Negative start times clamp to 0. Frame by frame, the start snaps to a frame: 0.51 s at 24/1
  // gives 12.24, rounded to index 12, so seconds_ becomes 0.5.
  index_ = NearestIndex(std::max(0.0, startSeconds));
  seconds_ = mode_ == ClockMode::kFrameByFrame ? IndexSeconds(index_) : std::max(0.0, startSeconds);
}

double Transport::IndexSeconds(std::int64_t index) const {
  // The renderer's formula, so that both send the very same double.
  return static_cast<double>(index) * rate_.denominator / rate_.numerator;
}

std::int64_t Transport::NearestIndex(double seconds) const {
  return static_cast<std::int64_t>(std::llround(seconds * rate_.Value()));
}

std::int64_t Transport::FrameIndex() const {
  return mode_ == ClockMode::kFrameByFrame ? index_ : NearestIndex(seconds_);
}

std::optional<double> Transport::Tick(double wallSeconds) {
  if (!stepsDue_.empty()) {
    const double seconds = stepsDue_.front();
    stepsDue_.pop_front();
    return seconds;
  }
  if (!playing_) {
    if (!redraw_) return std::nullopt;
    redraw_ = false;
    return seconds_;
  }
  // A redraw (the first frame, a scrub) shows the current time before moving on.
  if (!redraw_) {
    if (mode_ == ClockMode::kFrameByFrame) {
      seconds_ = IndexSeconds(++index_);
    } else if (lastWall_) {
      // A negative wall delta is clamped so time never runs backwards. The first Tick after Play
      // or Pause has no lastWall_ and does not advance.
      seconds_ += std::max(0.0, wallSeconds - *lastWall_);
    }
  }
  redraw_ = false;
  lastWall_ = wallSeconds;
  return seconds_;
}

void Transport::Play() {
  if (playing_) return;
  playing_ = true;
  lastWall_.reset();
}

void Transport::Pause() {
  playing_ = false;
  lastWall_.reset();
}

void Transport::Step(int frames) {
  Pause();
  const std::int64_t from = FrameIndex();
  index_ = std::max<std::int64_t>(0, from + frames);
  seconds_ = IndexSeconds(index_);
  if (mode_ == ClockMode::kFrameByFrame && frames > 0) {
    // The frame stood on is still to be drawn when nothing has drawn it yet.
    if (redraw_) stepsDue_.push_back(IndexSeconds(from));
    for (std::int64_t index = from + 1; index <= index_; ++index) {
      stepsDue_.push_back(IndexSeconds(index));
    }
    redraw_ = false;
    return;
  }
  // Backward steps and real-time steps draw only the frame landed on, so any stepped frames still
  // queued are dropped.
  stepsDue_.clear();
  redraw_ = true;
}

void Transport::Scrub(double seconds) {
  seconds = std::max(0.0, seconds);
  index_ = NearestIndex(seconds);
  seconds_ = mode_ == ClockMode::kFrameByFrame ? IndexSeconds(index_) : seconds;
  lastWall_.reset();
  stepsDue_.clear();
  redraw_ = true;
}

void Transport::SetMode(ClockMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  index_ = NearestIndex(seconds_);
  if (mode_ == ClockMode::kFrameByFrame) seconds_ = IndexSeconds(index_);
  lastWall_.reset();
  stepsDue_.clear();
  redraw_ = true;
}

void Transport::SetRate(presets::FrameRate rate) {
  if (rate.numerator == rate_.numerator && rate.denominator == rate_.denominator) return;
  const double seconds = seconds_;
  rate_ = rate;
  index_ = NearestIndex(seconds);
  if (mode_ == ClockMode::kFrameByFrame) seconds_ = IndexSeconds(index_);
  stepsDue_.clear();
  redraw_ = true;
}

}  // namespace kiv::preview
