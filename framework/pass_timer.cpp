#include "framework/pass_timer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/perf_texts.h"
#include "framework/query_set.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/gl_loader.h"

namespace kiv::perf {
namespace {

constexpr int kFramesPerPrint = 30;

// Query objects belong to the context that made them, so each context the pass timer sees
// gets a set of its own, made on first use and never deleted.
//
// Mesa's software rasterisers restart an elapsed-time query whenever the bound framebuffer
// changes, and every stage begins by binding its own target: there a stage reads as a
// fraction of its work, or as the absolute clock. Their "GPU" is the CPU, so on them a stage
// is timed by the steady clock between two glFinish calls instead.
struct ContextTimers {
  const void* context = nullptr;
  bool finishAndClock = false;
  QuerySet<kStageCount> queries;
};

bool SoftwareRasteriser() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer == nullptr) return false;
  return std::strncmp(renderer, "llvmpipe", 8) == 0 || std::strncmp(renderer, "softpipe", 8) == 0;
}

bool FieldPassesAsked() {
  const std::optional<std::string> value = platform::GetEnv(kPassTimesVariable);
  return value && *value == kFieldPassTimesValue;
}

struct PassTimer {
  bool on = platform::HasEnv(kPassTimesVariable);
  bool fieldPasses = FieldPassesAsked();
  double fieldSums[kFieldPassCount] = {};  // milliseconds since the last print
  std::vector<std::unique_ptr<ContextTimers>> made;
  ContextTimers* frameTimers = nullptr;  // the set this frame's stages run on
  bool used[kStageCount] = {};
  double sums[kStageCount] = {};  // milliseconds since the last print
  int currentPass = -1;
  int frameCount = 0;
  // Finish-and-clock timing only: when the open stage began, and each stage's time.
  double stageStart = 0.0;
  double clocked[kStageCount] = {};
};

// Switched on or off once, when the library loads.
PassTimer g_timer;

ContextTimers* TimersOfCurrentContext() {
  const void* context = platform::CurrentGlContext();
  for (const auto& timers : g_timer.made) {
    if (timers->context == context) return timers.get();
  }
  auto timers = std::make_unique<ContextTimers>();
  timers->context = context;
  timers->finishAndClock = SoftwareRasteriser();
  if (!timers->finishAndClock && !timers->queries.Generate()) return nullptr;
  g_timer.made.push_back(std::move(timers));
  return g_timer.made.back().get();
}

// Ends the open stage's timer, if any.
void EndOpenPass() {
  const int stage = g_timer.currentPass;
  if (stage < 0) return;
  g_timer.currentPass = -1;
  if (g_timer.frameTimers->finishAndClock) {
    glFinish();
    g_timer.clocked[stage] = (platform::SteadySeconds() - g_timer.stageStart) * 1000.0;
  } else {
    glEndQuery(GL_TIME_ELAPSED);
  }
}

double StageMilliseconds(const ContextTimers& timers, int stage) {
  if (timers.finishAndClock) return g_timer.clocked[stage];
  // Waits for the GPU to finish the stage.
  GLuint64 nanoseconds = 0;
  glGetQueryObjectui64v(timers.queries[stage], GL_QUERY_RESULT, &nanoseconds);
  return static_cast<double>(nanoseconds) / 1e6;
}

}  // namespace

bool PassTimingOn() { return g_timer.on; }

void PassMark(int stage) {
  if (!g_timer.on) return;
  EndOpenPass();
  ContextTimers* timers = TimersOfCurrentContext();
  if (timers == nullptr) return;
  g_timer.frameTimers = timers;
  if (timers->finishAndClock) {
    glFinish();
    g_timer.stageStart = platform::SteadySeconds();
  } else {
    glBeginQuery(GL_TIME_ELAPSED, timers->queries[stage]);
  }
  g_timer.used[stage] = true;
  g_timer.currentPass = stage;
}

void PassTimesEnd() {
  if (!g_timer.on) return;
  EndOpenPass();
  for (int stage = 0; stage < kStageCount; ++stage) {
    if (!g_timer.used[stage]) continue;
    g_timer.used[stage] = false;
    g_timer.sums[stage] += StageMilliseconds(*g_timer.frameTimers, stage);
  }
  if (++g_timer.frameCount % kFramesPerPrint != 0) return;
  double averages[kStageCount];
  for (int stage = 0; stage < kStageCount; ++stage) {
    averages[stage] = g_timer.sums[stage] / kFramesPerPrint;
    g_timer.sums[stage] = 0.0;
  }
  std::fputs(FormatPassTimesLine(averages).c_str(), stderr);
  if (g_timer.fieldPasses) {
    double fieldAverages[kFieldPassCount];
    for (int pass = 0; pass < kFieldPassCount; ++pass) {
      fieldAverages[pass] = g_timer.fieldSums[pass] / kFramesPerPrint;
      g_timer.fieldSums[pass] = 0.0;
    }
    std::fputs(FormatFieldPassTimesLine(fieldAverages).c_str(), stderr);
  }
  std::fflush(stderr);
}

FieldPassScope::FieldPassScope(int pass) : pass_(pass) {
  if (!g_timer.fieldPasses) return;
  glFinish();
  start_ = platform::SteadySeconds();
}

FieldPassScope::~FieldPassScope() {
  if (!g_timer.fieldPasses) return;
  glFinish();
  g_timer.fieldSums[pass_] += (platform::SteadySeconds() - start_) * 1000.0;
}

}  // namespace kiv::perf
