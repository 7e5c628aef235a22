#pragma once
// The time a filter sends the plug-in: seconds of OBS's frame time since the filter
// started, or started afresh when its source was shown again. Every render within one
// frame (program, preview, projectors) gets the same time.
#include <cstdint>
#include <optional>

namespace kiv::obs {

class FilterClock {
 public:
  // The next frame is time 0.
  void Restart() { origin_.reset(); }
  // Seconds at the frame whose OBS frame time is `frameNanoseconds`.
  double Seconds(std::uint64_t frameNanoseconds);

 private:
  std::optional<std::uint64_t> origin_;
};

}  // namespace kiv::obs
