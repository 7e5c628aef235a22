#pragma once
// The preview's host clock: play, pause, step, scrub, and when the plug-in
// has to draw a new frame.
//
// Real time: while playing, host time advances with the wall clock, as in a
// VJ host; a slow machine shows fewer frames of the same motion. Frame by
// frame: every drawn frame is the next one at the frame rate, its host time
// index / rate exactly as kiv-render computes it, so a preview frame and a
// rendered frame of the same index are the same picture.
#include <cstdint>
#include <deque>
#include <optional>

#include "tools/presets/render_values.h"
#include "tools/preview/preview_options.h"

namespace kiv::preview {

class Transport {
 public:
  // Starts at the frame nearest `startSeconds` (kiv-render's --start rule).
  Transport(ClockMode mode, presets::FrameRate rate, double startSeconds, bool playing);

  // Called once per window frame with the wall clock in seconds: the host time
  // of the frame the plug-in draws now, or nothing when the last one stands
  // (paused and nothing asked for a new one).
  std::optional<double> Tick(double wallSeconds);

  void Play();
  void Pause();
  void TogglePlay() { playing_ ? Pause() : Play(); }
  bool Playing() const { return playing_; }

  // Pauses and moves by whole frames at the rate, never before 0. Frame by
  // frame, a step forward draws every frame it passes, one Tick each, in
  // order: the effect carries state from frame to frame, so a skipped frame
  // would change every one after it.
  void Step(int frames);
  // Moves to `seconds` (at least 0); frame by frame, to the nearest frame.
  void Scrub(double seconds);
  // The next Tick draws even when paused (a parameter changed).
  void Redraw() { redraw_ = true; }

  void SetMode(ClockMode mode);
  ClockMode Mode() const { return mode_; }
  void SetRate(presets::FrameRate rate);
  presets::FrameRate Rate() const { return rate_; }

  // Host time of the current frame; its index at the rate (exact frame by frame).
  double Seconds() const { return seconds_; }
  std::int64_t FrameIndex() const;

 private:
  double IndexSeconds(std::int64_t index) const;
  std::int64_t NearestIndex(double seconds) const;

  ClockMode mode_;
  presets::FrameRate rate_;
  bool playing_;
  bool redraw_ = true;      // the first Tick draws the start frame
  std::int64_t index_ = 0;  // frame by frame: seconds_ == IndexSeconds(index_)
  double seconds_ = 0.0;
  std::optional<double> lastWall_;  // real time: the wall clock at the last Tick
  std::deque<double> stepsDue_;     // frame by frame: stepped frames not drawn yet
};

}  // namespace kiv::preview
