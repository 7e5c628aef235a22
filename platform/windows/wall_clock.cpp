#include <windows.h>

#include "platform/clock.h"

namespace kiv::platform {

std::int64_t WallClockNanoseconds() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = ft.dwLowDateTime;
  ticks.HighPart = ft.dwHighDateTime;
  // 100 ns ticks since 1601. Counted from 1970 the nanoseconds fit a signed 64-bit
  // number; from 1601 they would not.
  constexpr ULONGLONG kTicksFrom1601To1970 = 116444736000000000ULL;
  return static_cast<std::int64_t>(ticks.QuadPart - kTicksFrom1601To1970) * 100;
}

}  // namespace kiv::platform
