// The performance monitor's calls from the frame pipeline: the frame log of this instance
// and the process-wide pass timer.
#include <cstring>

#include "framework/fx_base.h"
#include "framework/pass_timer.h"
#include "host/identity.h"

void FXBase::PerfFrameBegin() { frameLog_.Begin(); }

void FXBase::PassMark(Stage stage) { kiv::perf::PassMark(static_cast<int>(stage)); }

void FXBase::PassTimesEnd() { kiv::perf::PassTimesEnd(); }

void FXBase::PerfFrameEnd(int width, int height, float scale) {
  const ffgl::PluginInfo& info = ffgl::Identity().info;
  frameLog_.End(width, height, scale,
                std::string_view(info.name, strnlen(info.name, sizeof info.name)));
}

void FXBase::ReleasePerfQueries() { frameLog_.ReleaseQueries(); }
