#pragma once
// The frame log of one instance: the CPU time of each frame call, the GPU time of each frame
// and the frame rate, written as one line of "perf.log" every 5 seconds while the shared
// switch is on. GPU times come from timestamp queries in four slots, one per frame in flight,
// which are polled and never waited for.
#include <string>
#include <string_view>

#include "framework/query_set.h"

namespace kiv::perf {

class FrameLog {
 public:
  FrameLog() = default;
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;

  // Near the start of a frame's work: looks at the shared switch every 3 seconds, collects
  // the GPU times that came back and stamps the start of this frame.
  void Begin();
  // Last in a frame: stamps its end, counts its CPU time and writes the line when due.
  // `pluginName` is the identity record's name (at most 16 characters are written).
  void End(int width, int height, float scale, std::string_view pluginName);
  // GL teardown: the queries go; they are made again at the next logged frame.
  void ReleaseQueries();

  bool On() const { return on_; }

 private:
  static constexpr int kSlots = 4;
  GLuint StartStamp(int slot) const { return stamps_[2 * slot]; }
  GLuint EndStamp(int slot) const { return stamps_[2 * slot + 1]; }

  void StartWindow(double now);
  void CollectFinishedFrames();
  void WriteLine(double now, int width, int height, float scale, std::string_view pluginName);

  bool on_ = false;
  double nextInstanceCheck_ = 0.0;
  QuerySet<2 * kSlots> stamps_;  // start and end stamp of each slot
  bool pending_[kSlots] = {false, false, false, false};
  int currentSlot_ = 0;
  double frameStart_ = 0.0;
  // Statistics of the current window; times in milliseconds.
  double cpuTotal_ = 0.0, cpuMax_ = 0.0;
  double gpuTotal_ = 0.0, gpuMax_ = 0.0;
  int cpuCount_ = 0, gpuCount_ = 0;
  double nextWrite_ = 0.0;
  double windowStart_ = 0.0;
  std::string folder_;  // the shared log folder at the last instance check
};

}  // namespace kiv::perf
