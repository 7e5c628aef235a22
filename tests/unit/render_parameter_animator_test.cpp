#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/render/parameter_animator.h"

namespace kiv::render {
namespace {

// Records, for every frame it is handed, what had been sent before it.
class RecordingStage final : public FrameStage {
 public:
  explicit RecordingStage(const std::vector<std::pair<std::uint32_t, float>>* sent) : sent_(sent) {}
  bool Push(InputFrame input, std::vector<Frame>* finished, std::string*) override {
    sentBefore.push_back(sent_->size());
    Frame frame;
    frame.index = input.index;
    finished->push_back(std::move(frame));
    return true;
  }
  bool Flush(std::vector<Frame>*, std::string*) override { return true; }
  std::vector<std::size_t> sentBefore;

 private:
  const std::vector<std::pair<std::uint32_t, float>>* sent_;
};

presets::Track TrackOf(std::uint32_t index, std::vector<presets::Key> keys) {
  presets::Track track;
  track.index = index;
  track.keys = std::move(keys);
  return track;
}

// Frames at 0, 1, ..., 5 s: Strips holds 2 until 2 s and then 6; Tear rises from
// 0 at 1 s to 1 at 3 s. Each value goes out before its frame, and only when it
// changes.
TEST(RenderParameterAnimatorTest, SendsEachValueBeforeItsFrameOnlyWhenItChanges) {
  std::vector<std::pair<std::uint32_t, float>> sent;
  RecordingStage inner(&sent);
  ParameterAnimator animator(
      inner,
      {TrackOf(7, {{0.0, 2.0f, presets::Interpolation::kHold}, {2.0, 6.0f, {}}}),
       TrackOf(3, {{1.0, 0.0f, {}}, {3.0, 1.0f, {}}})},
      [&sent](std::uint32_t index, float value) { sent.emplace_back(index, value); });
  std::vector<Frame> finished;
  std::string error;
  for (int second = 0; second <= 5; ++second) {
    InputFrame frame;
    frame.index = second;
    frame.seconds = second;
    ASSERT_TRUE(animator.Push(std::move(frame), &finished, &error));
  }
  ASSERT_TRUE(animator.Flush(&finished, &error));
  EXPECT_EQ(finished.size(), 6u);
  // Frame by frame: 0 s both; 1 s nothing (Tear is still 0 at its first key);
  // 2 s Strips 6 and Tear 0.5; 3 s Tear 1; 4 s and 5 s nothing.
  const std::vector<std::pair<std::uint32_t, float>> wanted = {
      {7, 2.0f}, {3, 0.0f}, {7, 6.0f}, {3, 0.5f}, {3, 1.0f}};
  EXPECT_EQ(sent, wanted);
  EXPECT_EQ(inner.sentBefore, (std::vector<std::size_t>{2, 2, 4, 5, 5, 5}));
}

}  // namespace
}  // namespace kiv::render
