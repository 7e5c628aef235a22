#pragma once
// The performance monitor's monotonic clock, in seconds. It is the steady clock; a test that
// must drive the frame log's 3- and 5-second timings puts its own clock in place.
namespace kiv::perf {

double Now();

using Clock = double (*)();
// Replaces the clock for the whole process; nullptr puts the steady clock back.
void UseClock(Clock clock);

}  // namespace kiv::perf
