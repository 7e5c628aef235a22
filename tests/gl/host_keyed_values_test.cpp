// Keys played the way kiv-render plays them: before each frame the moving values go
// to the plug-in with code 8, and during that frame code 9 reads back what was sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gl/host_test_support.h"
#include "tools/presets/keyframes.h"
#include "tools/render/parameter_animator.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;

// Renders each frame through the instance and notes what code 9 answers for
// `indices` right after the frame.
class InstanceStage final : public kiv::render::FrameStage {
 public:
  InstanceStage(PluginInstance& instance, std::vector<std::uint32_t> indices)
      : instance_(instance), indices_(std::move(indices)), input_(32, 18), target_(32, 18) {
    input_.Upload(std::vector<std::uint8_t>(32 * 18 * 4, 200));
  }
  bool Push(kiv::render::InputFrame frame, std::vector<kiv::render::Frame>*,
            std::string*) override {
    instance_.SetTime(frame.seconds);
    if (instance_.ProcessFrame(&input_, target_) != ffgl::kSuccess) return false;
    std::vector<float> values;
    for (std::uint32_t index : indices_) values.push_back(instance_.GetParameter(index));
    readBack.push_back(values);
    return true;
  }
  bool Flush(std::vector<kiv::render::Frame>*, std::string*) override { return true; }
  std::vector<std::vector<float>> readBack;

 private:
  PluginInstance& instance_;
  std::vector<std::uint32_t> indices_;
  InputTexture input_;
  HostFramebuffer target_;
};

kiv::presets::Track TrackOf(const std::string& assignment,
                            const kiv::presets::ParameterTable& table) {
  kiv::presets::ParameterKeys keys;
  kiv::presets::Track track;
  std::string error;
  EXPECT_TRUE(kiv::presets::ParseKeyAssignment(assignment, &keys, &error)) << error;
  EXPECT_TRUE(kiv::presets::ResolveKeys(keys, table, 120.0, &track, &error)) << error;
  return track;
}

TEST(HostKeyedValues, CodeNineReadsBackEachFramesKeyedValue) {
  kiv::test::Context();
  std::string error;
  auto instance = PluginInstance::Create(kiv::test::Plugin(), 32, 18, &error);
  ASSERT_TRUE(instance) << error;
  const kiv::presets::ParameterTable table = kiv::test::Plugin().Parameters(instance->Handle());
  const kiv::presets::Track mix = TrackOf("Mix=0:0, 1:1:smooth, 2:0.5:hold, 3:0", table);
  const kiv::presets::Track strips = TrackOf("Strips=0:2, 2:9", table);
  const kiv::presets::Track source = TrackOf("Mask_Source=0:1, 1.5:0", table);

  InstanceStage stage(*instance, {mix.index, strips.index, source.index});
  kiv::render::ParameterAnimator animator(
      stage, {mix, strips, source},
      [&instance](std::uint32_t index, float value) { instance->SetParameter(index, value); });
  // Frames at 4 fps, 0 to 3.5 s.
  std::vector<kiv::render::Frame> finished;
  for (int n = 0; n < 15; ++n) {
    kiv::render::InputFrame frame;
    frame.index = n;
    frame.seconds = n / 4.0;
    ASSERT_TRUE(animator.Push(std::move(frame), &finished, &error)) << error;
  }
  // Mix: linear to 1 at 1 s, eased down to 0.5 at 2 s (3u² - 2u³ of the way), held
  // until 3 s, then 0. Strips: 2 + 3.5 per second until 9 at 2 s. Mask_Source holds
  // index 1 until 1.5 s.
  struct Expected {
    int frame;
    float mix, strips, source;
  };
  const Expected expected[] = {
      {0, 0.0f, 2.0f, 1.0f},        {1, 0.25f, 2.875f, 1.0f},     {2, 0.5f, 3.75f, 1.0f},
      {4, 1.0f, 5.5f, 1.0f},        {5, 0.921875f, 6.375f, 1.0f}, {6, 0.75f, 7.25f, 0.0f},
      {7, 0.578125f, 8.125f, 0.0f}, {8, 0.5f, 9.0f, 0.0f},        {11, 0.5f, 9.0f, 0.0f},
      {12, 0.0f, 9.0f, 0.0f},       {14, 0.0f, 9.0f, 0.0f},
  };
  ASSERT_EQ(stage.readBack.size(), 15u);
  for (const Expected& e : expected) {
    const std::vector<float>& got = stage.readBack[static_cast<std::size_t>(e.frame)];
    EXPECT_FLOAT_EQ(got[0], e.mix) << "Mix at frame " << e.frame;
    EXPECT_FLOAT_EQ(got[1], e.strips) << "Strips at frame " << e.frame;
    EXPECT_FLOAT_EQ(got[2], e.source) << "Mask_Source at frame " << e.frame;
  }
}

}  // namespace
