#include <windows.h>

#include "platform/clock.h"

namespace kiv::platform {

std::int64_t WallClockNanoseconds() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = ft.dwLowDateTime;
  ticks.HighPart = ft.dwHighDateTime;
  // 100 ns ticks since 1601; only differences are used, so the epoch does not matter.
  return static_cast<std::int64_t>(ticks.QuadPart) * 100;
}

}  // namespace kiv::platform
