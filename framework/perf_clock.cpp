#include "framework/perf_clock.h"

#include "platform/clock.h"

namespace kiv::perf {
namespace {

// Part of the monitor's process-wide state.
Clock g_clock = nullptr;

}  // namespace

double Now() { return g_clock != nullptr ? g_clock() : platform::SteadySeconds(); }

void UseClock(Clock clock) { g_clock = clock; }

}  // namespace kiv::perf
