/*
 * Returns monotonic time in seconds as a double, meant for intervals since its zero point is
 * unspecified.
 */
#include <chrono>

#include "platform/clock.h"

namespace kiv::platform {

double SteadySeconds() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<double>(ns.count()) / 1e9;
}

}  // namespace kiv::platform
