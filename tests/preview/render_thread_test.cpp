// The preview's render thread against a plug-in that takes 500 ms a frame: what
// the window queues while a frame is under way reaches the next frame, in order,
// and quitting in the middle of a frame leaves no GL object behind.
#include "tools/preview/render_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gl/objects.h"
#include "support/gl_test_env.h"

namespace kiv::preview {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 36;

// The test's headless context and one sharing its objects, for the render thread.
class SharedEglContext final : public RenderContext {
 public:
  explicit SharedEglContext(std::unique_ptr<host::GlContext> context)
      : context_(std::move(context)) {}
  bool MakeCurrent() override { return context_->MakeCurrent(); }
  void Release() override { context_->Release(); }

 private:
  std::unique_ptr<host::GlContext> context_;
};

// Objects alive in the namespace both contexts share.
struct SharedObjects {
  int textures = 0, buffers = 0, programs = 0;
};

SharedObjects CountSharedObjects() {
  SharedObjects count;
  // Names come from small counters; a plug-in instance uses far fewer than this.
  for (GLuint id = 1; id < 4096; ++id) {
    count.textures += glIsTexture(id) == GL_TRUE;
    count.buffers += glIsBuffer(id) == GL_TRUE;
    count.programs += glIsProgram(id) == GL_TRUE;
  }
  return count;
}

class RenderThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Context();
    render::Failure failure;
    feed_ = std::shared_ptr<InputFeed>(InputFeed::Open("", {kWidth, kHeight}, &failure));
    ASSERT_TRUE(feed_) << failure.message;
    feed_->Start(kWidth, kHeight);
    before_ = CountSharedObjects();
    thread_ = StartThread();
    ASSERT_TRUE(thread_);
    level_ = static_cast<std::uint32_t>(presets::FindParameter(thread_->Parameters(), "Level"));
  }

  std::unique_ptr<RenderThread> StartThread() {
    std::string error;
    auto shared = test::Context().CreateSharing(&error);
    EXPECT_TRUE(shared) << error;
    if (!shared) return nullptr;
    render::Failure failure;
    auto thread = RenderThread::Start(std::make_unique<SharedEglContext>(std::move(shared)),
                                      test::TestPluginPath("slow"), kWidth, kHeight, &failure);
    EXPECT_TRUE(thread) << failure.message;
    return thread;
  }

  void Draw(double seconds) {
    DrawRequest request;
    request.seconds = seconds;
    request.feed = feed_;
    request.rate = presets::FrameRate{30, 1};
    request.exactPicture = true;
    thread_->Draw(std::move(request));
  }

  // Waits for the render thread to finish `count` frames in all.
  void WaitForFrames(std::uint64_t count) {
    while (thread_->Frames().FramesFinished() < count) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The newest frame once the GPU has drawn it, polled for as the window does.
  std::optional<ShownFrame> TakeDrawn() {
    for (int i = 0; i < 1000; ++i) {
      if (std::optional<ShownFrame> frame = thread_->Frames().TakeNewest()) return frame;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // The grey level of the frame's middle pixel, read in the test's own context.
  static int GreyOf(const ShownFrame& frame) {
    gl::Framebuffer framebuffer;
    GLuint id = 0;
    glGenFramebuffers(1, &id);
    framebuffer = gl::Framebuffer(id);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, id);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame.texture,
                           0);
    std::uint8_t pixel[4] = {0, 0, 0, 0};
    glReadPixels(frame.width / 2, frame.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    framebuffer.Release();
    return pixel[0];
  }

  std::shared_ptr<InputFeed> feed_;
  std::unique_ptr<RenderThread> thread_;
  std::uint32_t level_ = 0;
  SharedObjects before_;
};

TEST_F(RenderThreadTest, ValuesSentDuringASlowFrameReachTheNextFrameInOrder) {
  Draw(0.0);
  // The frame is under way (it takes 500 ms): the window queues at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(thread_->Drawing());
  thread_->SendParameter(level_, 0.9f);
  thread_->SendParameter(level_, 0.25f);  // the later value wins
  Draw(1.0 / 30.0);
  thread_->SendParameter(level_, 0.75f);  // after the second frame's request: the third's
  Draw(2.0 / 30.0);

  WaitForFrames(1);
  std::optional<ShownFrame> first = TakeDrawn();
  ASSERT_TRUE(first);
  EXPECT_EQ(GreyOf(*first), 0) << "the frame under way drew with a value sent after it began";
  WaitForFrames(2);
  std::optional<ShownFrame> second = TakeDrawn();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->serial, 2u);
  EXPECT_EQ(GreyOf(*second), 64) << "0.25 of 255";
  WaitForFrames(3);
  std::optional<ShownFrame> third = TakeDrawn();
  ASSERT_TRUE(third);
  EXPECT_EQ(GreyOf(*third), 191) << "0.75 of 255";
  EXPECT_DOUBLE_EQ(third->seconds, 2.0 / 30.0);
  EXPECT_EQ(thread_->DrawsDone(), 3);
  EXPECT_FALSE(thread_->Drawing());
}

TEST_F(RenderThreadTest, AFrameTheWindowDidNotTakeIsSkipped) {
  thread_->SendParameter(level_, 0.5f);
  Draw(0.0);
  thread_->SendParameter(level_, 1.0f);
  Draw(1.0 / 30.0);
  WaitForFrames(2);
  std::optional<ShownFrame> newest = TakeDrawn();
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->serial, 2u);
  EXPECT_EQ(GreyOf(*newest), 255);
  EXPECT_FALSE(thread_->Frames().TakeNewest()) << "a frame was handed over twice";
}

TEST_F(RenderThreadTest, QuitDuringASlowFrameLeavesNoSharedObject) {
  Draw(0.0);
  WaitForFrames(1);
  const std::optional<ShownFrame> shown = TakeDrawn();
  ASSERT_TRUE(shown);
  EXPECT_GT(CountSharedObjects().textures, before_.textures)
      << "the instance and its frames hold textures: the count cannot see them";
  Draw(1.0 / 30.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(thread_->Drawing());
  thread_.reset();  // waits for the frame under way, then tears down
  test::Context();
  glFinish();
  EXPECT_EQ(glIsTexture(shown->texture), GL_FALSE);
  const SharedObjects after = CountSharedObjects();
  EXPECT_EQ(after.textures, before_.textures);
  EXPECT_EQ(after.buffers, before_.buffers);
  EXPECT_EQ(after.programs, before_.programs);
}

TEST_F(RenderThreadTest, AMissingPlugInFailsToStartWithItsReason) {
  std::string error;
  auto shared = test::Context().CreateSharing(&error);
  ASSERT_TRUE(shared) << error;
  render::Failure failure;
  auto thread = RenderThread::Start(std::make_unique<SharedEglContext>(std::move(shared)),
                                    "/nonexistent/plugin.so", kWidth, kHeight, &failure);
  EXPECT_FALSE(thread);
  EXPECT_EQ(failure.code, render::ExitCode::kPlugin);
  EXPECT_NE(failure.message.find("/nonexistent/plugin.so"), std::string::npos) << failure.message;
}

}  // namespace
}  // namespace kiv::preview
