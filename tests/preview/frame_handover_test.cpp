// The window never waits for the plug-in's GL work: a frame handed over while
// the GPU still draws it is not shown until it is done, and the one before
// stays on screen meanwhile.
#include "tools/preview/frame_handover.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/gl_test_env.h"
#include "tools/preview/plugin_host.h"

namespace kiv::preview {
namespace {

constexpr int kWidth = 160, kHeight = 90;

class FrameHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Context();
    render::Failure failure;
    // Its frames cost GL work alone: long after the draw call returns, the
    // GPU is still drawing.
    plugin_ = PluginHost::Create(test::TestPluginPath("gl_heavy"), kWidth, kHeight, &failure);
    ASSERT_TRUE(plugin_) << failure.message;
    picture_ = std::make_shared<render::Image>(kWidth, kHeight);
  }
  void TearDown() override {
    frames_.ReleaseAll();
    plugin_.reset();
  }

  // Draws a frame and hands it over, as the render thread does.
  void DrawFrame(double seconds) {
    host::HostFramebuffer* target = frames_.BeginDraw(kWidth, kHeight);
    ASSERT_NE(target, nullptr);
    std::string error;
    ASSERT_TRUE(plugin_->Draw(picture_, seconds, 120.0, *target, &error)) << error;
    frames_.FinishDraw(seconds, picture_);
  }

  std::unique_ptr<PluginHost> plugin_;
  std::shared_ptr<const render::Image> picture_;
  FrameHandover frames_;
};

TEST_F(FrameHandoverTest, AFrameStillBeingDrawnIsNotShownYet) {
  DrawFrame(0.0);
  glFinish();
  const std::optional<ShownFrame> first = frames_.TakeNewest();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->serial, 1u);

  DrawFrame(1.0 / 30);
  // Asked at once, long before the GPU is done: nothing new, the first stays.
  EXPECT_FALSE(frames_.TakeNewest()) << "the window took a frame the GPU was still drawing";
  glFinish();
  const std::optional<ShownFrame> second = frames_.TakeNewest();
  ASSERT_TRUE(second) << "a finished frame was not handed over";
  EXPECT_EQ(second->serial, 2u);
  EXPECT_NE(second->texture, first->texture);
}

}  // namespace
}  // namespace kiv::preview
