#pragma once
#include <cstdint>

namespace kiv::platform {

// The system's real-time (calendar) clock in nanoseconds. Not monotonic: it jumps
// when the system time is changed.
std::int64_t WallClockNanoseconds();

// A steady clock in seconds, for measuring intervals.
double SteadySeconds();

}  // namespace kiv::platform
