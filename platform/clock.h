#pragma once
#include <cstddef>
#include <cstdint>

namespace kiv::platform {

// The system's real-time (calendar) clock in nanoseconds. Not monotonic: it jumps
// when the system time is changed.
std::int64_t WallClockNanoseconds();

// A steady clock in seconds, for measuring intervals.
double SteadySeconds();

// The wall clock's current local date and time, in whole seconds, through strftime's
// `format`. False (and an empty text) when the time cannot be had or does not fit.
bool FormatLocalTime(const char* format, char* buffer, std::size_t size);

}  // namespace kiv::platform
