#include "debris/debris_clock.h"

#include <cmath>

namespace kiv {
namespace {

constexpr float kTimeWrap = 4096.0f;
// A prime period keeps the seeds from lining up with rhythmic frame counts.
constexpr std::uint32_t kSeedPeriod = 9973;
constexpr float kGoldenStep = 0.61803f;

}  // namespace

void DebrisClock::Advance(float dt) {
  ++frames_;
  time_ = std::fmod(time_ + dt, kTimeWrap);
}

float DebrisClock::Seed() const {
  return static_cast<float>(frames_ % kSeedPeriod) * kGoldenStep + 1.0f;
}

}  // namespace kiv
