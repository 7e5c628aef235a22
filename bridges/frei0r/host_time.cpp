/*
 * Maps frei0r times onto seconds of the host clock and decides, through HistoryRule, when a frame
 * starts the effect's history afresh. HistoryRule keeps only the last drawn time, which Drawn sets
 * and Reset forgets.
 */
#include "bridges/frei0r/host_time.h"

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace kiv::frei0r {

TimeUnit TimeUnitOfCaller(const void* caller) {
  Dl_info info{};
  if (caller != nullptr && dladdr(caller, &info) != 0 && info.dli_fname != nullptr &&
      std::strstr(info.dli_fname, "libavfilter") != nullptr) {
    return TimeUnit::kMilliseconds;
  }
  return TimeUnit::kSeconds;
}

double HostSeconds(double frei0rTime, TimeUnit unit) {
  if (!std::isfinite(frei0rTime)) return 0.0;
  return unit == TimeUnit::kMilliseconds ? frei0rTime / 1000.0 : frei0rTime;
}

bool IsLostTime(double seconds) {
  // No clip runs for thirty thousand years.
  return seconds < -1e12;
}

bool HistoryRule::NeedsRestart(double seconds) const {
  if (!hasPrevious_) return false;
  const double step = seconds - previous_;
  // With a previous time of 1.00 s, 1.04 continues, while 1.00 again, 0.90 or 1.30 restart. The
  // negated test also restarts when the step is NaN.
  return !(step > 0.0 && step <= kLongestStep);
}

void HistoryRule::Drawn(double seconds) {
  hasPrevious_ = true;
  previous_ = seconds;
}

}  // namespace kiv::frei0r
