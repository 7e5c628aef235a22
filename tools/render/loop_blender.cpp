/*
 * Builds the seamless loop by counting frames as they arrive. The first cross_ frames are held in
 * head_, and the next loop_ frames are passed on. The last cross_ of those are each blended with
 * the held frame at the same place before they leave. Finish emits nothing; it only checks that
 * all cross_ + loop_ frames came.
 */
#include "tools/render/loop_blender.h"

#include <cassert>

namespace kiv::render {

LoopBlender::LoopBlender(std::int64_t crossFrames, std::int64_t loopFrames)
    : cross_(crossFrames), loop_(loopFrames) {
  assert(crossFrames >= 1 && crossFrames <= loopFrames && "LoopBlender: 1 <= cross <= loop");
}

bool LoopBlender::Take(Frame frame, std::vector<Frame>* out, std::string* error) {
  const std::int64_t at = taken_++;
  if (at < cross_) {
    head_.push_back(std::move(frame));
    return true;
  }
  const std::int64_t k = at - cross_;
  if (k >= loop_) {
    *error = "the loop was given more frames than it holds";
    return false;
  }
  // j counts into the fade: with cross 3 and loop 10, k = 7, 8, 9 give j = 0, 1, 2 and weights
  // 1/3, 2/3, 3/3, so the last frame out is the head's last.
  const std::int64_t j = k - (loop_ - cross_);
  if (j >= 0) {
    BlendInto(frame.image, head_[static_cast<std::size_t>(j)].image, j + 1, cross_);
    // Held frames are used once; free them as the tail passes.
    head_[static_cast<std::size_t>(j)].image = Image();
  }
  out->push_back(std::move(frame));
  return true;
}

bool LoopBlender::Finish(std::vector<Frame>*, std::string* error) {
  if (taken_ < cross_ + loop_) {
    *error = "the input ended after " + std::to_string(taken_) + " of the " +
             std::to_string(cross_ + loop_) +
             " frames the loop needs; give a shorter --duration or --loop";
    return false;
  }
  return true;
}

void BlendInto(Image& a, const Image& b, std::int64_t weight, std::int64_t scale) {
  assert(a.pixels.size() == b.pixels.size() && "BlendInto: pictures of one size");
  const std::int64_t keep = scale - weight;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    a.pixels[i] =
        static_cast<std::uint8_t>((a.pixels[i] * keep + b.pixels[i] * weight + scale / 2) / scale);
  }
}

}  // namespace kiv::render
