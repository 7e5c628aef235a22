/*
 * Measures frame cost for one instance in five-second windows. Begin consults the shared switch at
 * most every 3 seconds, makes the timestamp queries when they are absent, collects slots whose
 * results have come back and writes a start stamp. End writes the matching end stamp, moves to the
 * next slot, adds the frame's CPU time and, once the window is over, appends a line and starts a
 * new window. End relies on frameStart_ and the slot that Begin stamped, so the two bracket the
 * same frame.
 */
#include "framework/frame_log.h"

#include <algorithm>
#include <cstdio>

#include "framework/frame_log_switch.h"
#include "framework/perf_clock.h"
#include "framework/perf_texts.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace kiv::perf {
namespace {

constexpr double kInstanceCheckInterval = 3.0;
constexpr double kWindowSeconds = 5.0;

}  // namespace

void FrameLog::Begin() {
  const double now = Now();
  // Between checks the instance keeps its last on or off state, so a change of the switch takes
  // effect at the next check.
  if (now >= nextInstanceCheck_) {
    nextInstanceCheck_ = now + kInstanceCheckInterval;
    FrameLogSwitch& shared = SharedFrameLogSwitch();
    shared.CheckIfDue(now);
    folder_ = shared.Folder();
    if (!shared.Enabled()) {
      // Turning off keeps the queries and pending slots; ReleaseQueries is what frees them.
      on_ = false;
      return;
    }
    if (!on_) {
      // Turning on starts a fresh window, so time spent while off is not counted.
      StartWindow(now);
      on_ = true;
    }
  } else if (!on_) {
    return;
  }

  frameStart_ = now;
  if (!stamps_.Exist()) {
    // Without names this frame goes unstamped; the next one tries again.
    if (!stamps_.Generate()) return;
    // Freshly made queries have no results pending in any slot.
    std::fill(std::begin(pending_), std::end(pending_), false);
    currentSlot_ = 0;
  }
  CollectFinishedFrames();
  // A slot still in flight gets no start stamp, and End skips it too, so the frame has no GPU
  // sample.
  if (!pending_[currentSlot_]) glQueryCounter(StartStamp(currentSlot_), GL_TIMESTAMP);
}

void FrameLog::End(int width, int height, float scale, std::string_view pluginName) {
  if (!on_) return;
  const double now = Now();
  // With all four slots in flight the frame gets no GPU sample.
  if (stamps_.Exist() && !pending_[currentSlot_]) {
    glQueryCounter(EndStamp(currentSlot_), GL_TIMESTAMP);
    pending_[currentSlot_] = true;
    currentSlot_ = (currentSlot_ + 1) % kSlots;
  }
  // CPU time is counted even for frames without a GPU sample.
  const double cpuMs = (now - frameStart_) * 1000.0;
  cpuTotal_ += cpuMs;
  cpuMax_ = std::max(cpuMax_, cpuMs);
  ++cpuCount_;
  if (now >= nextWrite_) {
    WriteLine(now, width, height, scale, pluginName);
    StartWindow(now);
  }
}

void FrameLog::ReleaseQueries() {
  stamps_.Delete();
  std::fill(std::begin(pending_), std::end(pending_), false);
}

void FrameLog::StartWindow(double now) {
  cpuTotal_ = cpuMax_ = gpuTotal_ = gpuMax_ = 0.0;
  cpuCount_ = gpuCount_ = 0;
  windowStart_ = now;
  nextWrite_ = now + kWindowSeconds;
}

void FrameLog::CollectFinishedFrames() {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!pending_[slot]) continue;
    GLint available = 0;
    glGetQueryObjectiv(EndStamp(slot), GL_QUERY_RESULT_AVAILABLE, &available);
    // A result that is not ready stays pending and is polled again at the next Begin; the call
    // never blocks.
    if (available == 0) continue;
    GLuint64 start = 0, end = 0;
    glGetQueryObjectui64v(StartStamp(slot), GL_QUERY_RESULT, &start);
    glGetQueryObjectui64v(EndStamp(slot), GL_QUERY_RESULT, &end);
    pending_[slot] = false;
    if (start >= end) continue;  // a stamp pair out of order says nothing
    // Timestamps are in nanoseconds, so 2,500,000 ns becomes 2.5 ms.
    const double gpuMs = static_cast<double>(end - start) / 1e6;
    gpuTotal_ += gpuMs;
    gpuMax_ = std::max(gpuMax_, gpuMs);
    ++gpuCount_;
  }
}

void FrameLog::WriteLine(double now, int width, int height, float scale,
                         std::string_view pluginName) {
  char timestamp[kTimestampBuffer];
  platform::FormatLocalTime(kTimestampFormat, timestamp, sizeof timestamp);
  FrameLogLine line;
  line.timestamp = timestamp;
  line.pluginName = pluginName;
  line.width = width;
  line.height = height;
  line.scale = scale;
  // Frames counted over window seconds, with a 0.001 s floor. For example, 300 frames in 5.0 s
  // gives 60.
  line.fps = cpuCount_ / std::max(now - windowStart_, 0.001);
  // A value of -1 marks a window in which no GPU sample came back.
  line.gpuAverage = gpuCount_ > 0 ? gpuTotal_ / gpuCount_ : -1.0;
  line.gpuMax = gpuMax_;
  line.cpuAverage = cpuTotal_ / std::max(cpuCount_, 1);
  line.cpuMax = cpuMax_;
  // A file that cannot be opened loses the line; the window restarts all the same.
  if (std::FILE* file = platform::OpenForAppend(folder_ + kLogFile)) {
    const std::string text = FormatFrameLogLine(line);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

}  // namespace kiv::perf
