#include <gtest/gtest.h>

#include <vector>

#include "tools/render/loop_blender.h"

namespace kiv::render {
namespace {

// Frame k of a render: every byte of its one pixel is 10 * k.
Frame Rendered(std::int64_t k) {
  Frame frame;
  frame.index = 100 + k;
  frame.image = Image(1, 1);
  for (auto& byte : frame.image.pixels) byte = static_cast<std::uint8_t>(10 * k);
  return frame;
}

std::vector<Frame> RunLoop(std::int64_t cross, std::int64_t loop, std::int64_t given) {
  LoopBlender blender(cross, loop);
  std::vector<Frame> out;
  std::string error;
  for (std::int64_t k = 0; k < given; ++k) {
    EXPECT_TRUE(blender.Take(Rendered(k), &out, &error)) << error;
  }
  EXPECT_TRUE(blender.Finish(&out, &error)) << error;
  return out;
}

// Cross-fade 4, loop 10: frames 0-3 are the head, 4-13 the loop; the loop's
// last four fade into the head so that its last frame is frame 3, the one
// rendered just before its first (frame 4).
TEST(RenderLoopBlenderTest, TheLastFrameIsTheOneBeforeTheFirst) {
  const std::vector<Frame> out = RunLoop(4, 10, 14);
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out.front().index, 104);
  EXPECT_EQ(out.front().image.pixels[0], 40);
  EXPECT_EQ(out.back().image.pixels[0], 30);  // frame 3, wholly
  const std::uint8_t expected[10] = {
      40, 50, 60, 70, 80, 90,
      // mix(frame 10, frame 0, 1/4), mix(11, 1, 2/4), mix(12, 2, 3/4), frame 3
      75, 60, 45, 30};
  for (std::size_t k = 0; k < out.size(); ++k) {
    EXPECT_EQ(out[k].image.pixels[0], expected[k]) << "frame " << k;
    EXPECT_EQ(out[k].index, 104 + static_cast<std::int64_t>(k));
  }
}

TEST(RenderLoopBlenderTest, ACrossFadeAsLongAsTheLoopFadesAllOfIt) {
  const std::vector<Frame> out = RunLoop(2, 2, 4);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].image.pixels[0], 10);  // mix(frame 2, frame 0, 1/2)
  EXPECT_EQ(out[1].image.pixels[0], 10);  // frame 1
}

TEST(RenderLoopBlenderTest, AnInputThatEndsEarlyFailsTheLoop) {
  LoopBlender blender(4, 10);
  std::vector<Frame> out;
  std::string error;
  for (std::int64_t k = 0; k < 12; ++k) ASSERT_TRUE(blender.Take(Rendered(k), &out, &error));
  EXPECT_FALSE(blender.Finish(&out, &error));
  EXPECT_EQ(error.rfind("the input ended after 12 of the 14 frames the loop needs", 0), 0u)
      << error;
}

TEST(RenderLoopBlenderTest, BlendingRoundsToNearest) {
  Image a(1, 1), b(1, 1);
  a.pixels = {0, 255, 100, 1};
  b.pixels = {255, 0, 101, 2};
  BlendInto(a, b, 1, 3);
  // 85, 170, 100.33, 1.33
  EXPECT_EQ(a.pixels, (std::vector<std::uint8_t>{85, 170, 100, 1}));
}

}  // namespace
}  // namespace kiv::render
