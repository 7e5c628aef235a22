#pragma once
// A seamless loop from a continuous render. Of crossFrames + loopFrames frames
// rendered in a row, the first crossFrames (the head) are held back; the rest
// are the loop, whose last crossFrames fade into the head:
//
//   written[k] = rendered[crossFrames + k]                         k < loop - cross
//   written[k] = mix(rendered[crossFrames + k], head[j], (j+1)/cross)   j = k - (loop - cross)
//
// so the last frame written is the head's last frame, the one rendered just
// before the first frame written: playing the loop round, the wrap is an
// ordinary step from one frame to the next.
#include <cstdint>
#include <vector>

#include "tools/render/frame.h"

namespace kiv::render {

class LoopBlender final : public FrameFilter {
 public:
  // 1 <= crossFrames <= loopFrames.
  LoopBlender(std::int64_t crossFrames, std::int64_t loopFrames);

  bool Take(Frame frame, std::vector<Frame>* out, std::string* error) override;
  // Fails when fewer frames came than the loop needs.
  bool Finish(std::vector<Frame>* out, std::string* error) override;

 private:
  std::int64_t cross_, loop_;
  std::int64_t taken_ = 0;
  std::vector<Frame> head_;
};

// mix(a, b, weight / scale) per channel, rounded to nearest: premultiplied
// pictures blend straight, no alpha handling needed.
void BlendInto(Image& a, const Image& b, std::int64_t weight, std::int64_t scale);

}  // namespace kiv::render
