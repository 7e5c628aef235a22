#pragma once
// Keyed parameters played during a render: before each frame goes to the
// plug-in, every moving parameter whose value differs from the one last sent is
// sent again, as a host's automation does (code 8 between frames).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/presets/keyframes.h"
#include "tools/render/frame.h"

namespace kiv::render {

class ParameterAnimator final : public FrameStage {
 public:
  using Send = std::function<void(std::uint32_t index, float value)>;

  // `inner` renders the frames; `send` hands a value to the plug-in.
  ParameterAnimator(FrameStage& inner, std::vector<presets::Track> tracks, Send send);

  bool Push(InputFrame input, std::vector<Frame>* finished, std::string* error) override;
  bool Flush(std::vector<Frame>* finished, std::string* error) override;

 private:
  FrameStage& inner_;
  std::vector<presets::Track> tracks_;
  Send send_;
  std::vector<float> sent_;  // per track: the value last sent
  bool first_ = true;
};

}  // namespace kiv::render
