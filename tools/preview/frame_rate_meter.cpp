#include "tools/preview/frame_rate_meter.h"

namespace kiv::preview {
namespace {

constexpr double kWindow = 1.0;  // seconds counted
constexpr std::size_t kKeptForSlowRates = 2;

}  // namespace

void FrameRateMeter::Add(double seconds) {
  times_.push_back(seconds);
  while (times_.size() > kKeptForSlowRates && times_.front() < seconds - kWindow) {
    times_.pop_front();
  }
}

double FrameRateMeter::PerSecond(double seconds) {
  if (times_.size() < 2) return 0.0;
  // Below one frame a second, the gap between the last two frames tells the rate,
  // until the next frame is overdue.
  const double span = times_.back() - times_.front();
  const double sinceLast = seconds - times_.back();
  if (span <= 0.0) return 0.0;
  const double rate = static_cast<double>(times_.size() - 1) / span;
  return sinceLast > 2.0 / rate + kWindow ? 0.0 : rate;
}

}  // namespace kiv::preview
