/*
 * Returns seconds since the first frame after Restart; an earlier frame time becomes the new
 * origin and reads as 0.
 */
#include "bridges/obs/filter_clock.h"

namespace kiv::obs {

double FilterClock::Seconds(std::uint64_t frameNanoseconds) {
  if (!origin_ || frameNanoseconds < *origin_) origin_ = frameNanoseconds;
  return static_cast<double>(frameNanoseconds - *origin_) / 1e9;
}

}  // namespace kiv::obs
