/*
 * Reads CLOCK_REALTIME as nanoseconds since the Unix epoch in one signed 64-bit count.
 */
#include <ctime>

#include "platform/clock.h"

namespace kiv::platform {

std::int64_t WallClockNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace kiv::platform
