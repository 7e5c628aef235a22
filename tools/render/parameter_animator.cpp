/*
 * A FrameStage wrapper that plays keyframed parameter tracks. Before passing each frame on, it
 * evaluates every track at the frame's time and sends only values whose bits changed since the
 * last send. Flush passes straight through.
 */
#include "tools/render/parameter_animator.h"

#include <cstring>

namespace kiv::render {
namespace {

// Bits, not ==: -0 and 0 are sent as written.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

ParameterAnimator::ParameterAnimator(FrameStage& inner, std::vector<presets::Track> tracks,
                                     Send send)
    : inner_(inner), tracks_(std::move(tracks)), send_(std::move(send)), sent_(tracks_.size()) {}

bool ParameterAnimator::Push(InputFrame input, std::vector<Frame>* finished, std::string* error) {
  for (std::size_t i = 0; i < tracks_.size(); ++i) {
    const float value = presets::ValueAt(tracks_[i], input.seconds);
    // sent_ starts at zeros, so without first_ a track whose first value is 0 would never be sent.
    if (first_ || !SameBits(value, sent_[i])) {
      send_(tracks_[i].index, value);
      sent_[i] = value;
    }
  }
  first_ = false;
  return inner_.Push(std::move(input), finished, error);
}

bool ParameterAnimator::Flush(std::vector<Frame>* finished, std::string* error) {
  return inner_.Flush(finished, error);
}

}  // namespace kiv::render
