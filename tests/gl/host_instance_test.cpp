// Instances on one GL context: set-up and teardown, shared programs, the frame call's
// failure answer, connection, and what reaches the main program and the framebuffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gl/host_test_support.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using kiv::host::PluginLibrary;

std::unique_ptr<PluginInstance> Instantiate(const PluginLibrary& library, int width, int height) {
  std::string error;
  auto instance = PluginInstance::Create(library, width, height, &error);
  EXPECT_TRUE(instance) << error;
  return instance;
}

// A premultiplied test picture whose every pixel differs from its neighbours.
std::vector<std::uint8_t> Picture(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      const int a = 128 + (x * 7 + y * 13) % 128;
      p[0] = static_cast<std::uint8_t>((x * 255 / width) * a / 255);
      p[1] = static_cast<std::uint8_t>((y * 255 / height) * a / 255);
      p[2] = static_cast<std::uint8_t>(((x * 31 + y * 17) % 256) * a / 255);
      p[3] = static_cast<std::uint8_t>(a);
    }
  }
  return rgba;
}

constexpr std::uint8_t kSentinel[4] = {12, 34, 56, 78};

void ClearToSentinel(HostFramebuffer& target) {
  target.Clear(kSentinel[0] / 255.0f, kSentinel[1] / 255.0f, kSentinel[2] / 255.0f,
               kSentinel[3] / 255.0f);
}

int SentinelPixels(const HostFramebuffer& target) {
  const std::vector<std::uint8_t> pixels = target.ReadPixels();
  int count = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    count += std::equal(kSentinel, kSentinel + 4, &pixels[i]) ? 1 : 0;
  }
  return count;
}

TEST(HostInstance, TeardownReleasesEveryProgram) {
  kiv::test::Context();
  const std::set<GLuint> before = kiv::test::LiveProgramObjects();
  {
    auto instance = Instantiate(kiv::test::Plugin(), 64, 48);
    ASSERT_TRUE(instance);
    EXPECT_GT(kiv::test::LiveProgramObjects().size(), before.size());
    HostFramebuffer target(64, 48);
    InputTexture input(64, 48);
    input.Upload(Picture(64, 48));
    EXPECT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_EQ(kiv::test::LiveProgramObjects(), before) << "programs or shaders left behind";
}

// The second instance on a context takes every program from the cache; tearing the
// first down leaves the second rendering exactly as before.
TEST(HostInstance, SecondInstanceSharesThePrograms) {
  kiv::test::Context();
  struct PluginCase {
    const char* what;
    std::string path;
  };
  for (const PluginCase& plugin :
       {PluginCase{"real", KIV_PLUGIN_PATH},
        PluginCase{"passthrough", kiv::test::TestPluginPath("passthrough")}}) {
    SCOPED_TRACE(plugin.what);
    auto library = kiv::test::LoadLibrary(plugin.path);
    ASSERT_TRUE(library);
    const std::set<GLuint> before = kiv::test::LiveProgramObjects();
    HostFramebuffer target(64, 48);
    InputTexture input(64, 48);
    input.Upload(Picture(64, 48));

    auto first = Instantiate(*library, 64, 48);
    ASSERT_TRUE(first);
    const std::set<GLuint> withOne = kiv::test::LiveProgramObjects();
    auto second = Instantiate(*library, 64, 48);
    ASSERT_TRUE(second);
    EXPECT_EQ(kiv::test::LiveProgramObjects(), withOne) << "the second instance compiled";

    ClearToSentinel(target);
    ASSERT_EQ(second->ProcessFrame(&input, target), ffgl::kSuccess);
    const std::vector<std::uint8_t> secondBefore = target.ReadPixels();
    EXPECT_EQ(SentinelPixels(target), 0);

    first.reset();
    EXPECT_EQ(kiv::test::LiveProgramObjects(), withOne) << "the first took shared programs along";
    ClearToSentinel(target);
    EXPECT_EQ(second->ProcessFrame(&input, target), ffgl::kSuccess);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(SentinelPixels(target), 0) << "the second no longer draws";
    if (plugin.path != KIV_PLUGIN_PATH) {  // the real effect moves with time
      EXPECT_EQ(target.ReadPixels(), secondBefore);
    }

    second.reset();
    EXPECT_EQ(kiv::test::LiveProgramObjects(), before);
  }
}

// No input texture, or one without a picture or an allocation to read it from (an empty
// size would make the picture's share of its texture infinite or zero): failure, and
// neither the host framebuffer nor the bindings the host made are changed.
TEST(HostInstance, FrameWithoutInputFailsAndDrawsNothing) {
  kiv::test::Context();
  const PluginLibrary& plugin = kiv::test::Plugin();
  auto instance = Instantiate(plugin, 64, 48);
  ASSERT_TRUE(instance);
  HostFramebuffer target(64, 48);
  InputTexture input(64, 48);
  input.Upload(Picture(64, 48));
  ffgl::TextureRecord texture{64, 48, 64, 48, input.Handle()};
  ffgl::TextureRecord* missing[1] = {nullptr};
  ffgl::TextureRecord* present[1] = {&texture};
  ffgl::TextureRecord noHardwareWidth{64, 48, 0, 48, input.Handle()};
  ffgl::TextureRecord noHardwareHeight{64, 48, 64, 0, input.Handle()};
  ffgl::TextureRecord noWidth{0, 48, 64, 48, input.Handle()};
  ffgl::TextureRecord noHeight{64, 0, 64, 48, input.Handle()};
  ffgl::TextureRecord* empty[4][1] = {
      {&noHardwareWidth}, {&noHardwareHeight}, {&noWidth}, {&noHeight}};
  struct FrameCase {
    const char* what;
    ffgl::FrameRecord frame;
  };
  const FrameCase cases[] = {
      {"count 0", {0, present, target.Framebuffer()}},
      {"no array", {1, nullptr, target.Framebuffer()}},
      {"no first record", {1, missing, target.Framebuffer()}},
      {"hardware width 0", {1, empty[0], target.Framebuffer()}},
      {"hardware height 0", {1, empty[1], target.Framebuffer()}},
      {"width 0", {1, empty[2], target.Framebuffer()}},
      {"height 0", {1, empty[3], target.Framebuffer()}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.what);
    ClearToSentinel(target);
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(3, 5, 40, 30);
    EXPECT_EQ(plugin.Call(ffgl::kProcessOpenGL, &c.frame, instance->Handle()), ffgl::kFailure);
    kiv::test::ExpectHostBindingsKept(target.Framebuffer(), {3, 5, 40, 30});
    EXPECT_EQ(SentinelPixels(target), 64 * 48);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  EXPECT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess) << "the instance still works";
}

// HostAttach runs on code 21 and, for a host that never sends it, before the first
// frame; HostDetach on code 22 and on code 19 of a connected instance only.
TEST(HostInstance, ConnectionFollowsCodes21And17) {
  kiv::test::Context();
  auto probe = kiv::test::LoadFreshCopy(kiv::test::TestPluginPath("uniform_probe"));
  ASSERT_TRUE(probe);
  constexpr std::uint32_t kAttached = 2, kDetached = 3;
  auto reader = Instantiate(*probe, 128, 8);
  ASSERT_TRUE(reader);
  auto counts = [&] {
    return std::vector<float>{reader->GetParameter(kAttached), reader->GetParameter(kDetached)};
  };
  HostFramebuffer target(128, 8);
  InputTexture input(128, 8);
  input.Upload(Picture(128, 8));
  ASSERT_EQ(counts(), (std::vector<float>{0, 0}));

  auto framed = Instantiate(*probe, 128, 8);
  ASSERT_TRUE(framed);
  EXPECT_EQ(framed->ProcessFrame(nullptr, target), ffgl::kFailure);
  EXPECT_EQ(counts(), (std::vector<float>{1, 0})) << "a failing first frame connects too";
  EXPECT_EQ(framed->ProcessFrame(&input, target), ffgl::kSuccess);
  EXPECT_EQ(counts(), (std::vector<float>{1, 0})) << "only the first frame connects";
  EXPECT_EQ(probe->Call(ffgl::kConnect, std::uint64_t{0}, framed->Handle()), ffgl::kSuccess);
  EXPECT_EQ(counts(), (std::vector<float>{2, 0}));
  EXPECT_EQ(probe->Call(ffgl::kDisconnect, std::uint64_t{0}, framed->Handle()), ffgl::kSuccess);
  EXPECT_EQ(counts(), (std::vector<float>{2, 1}));
  EXPECT_EQ(framed->ProcessFrame(&input, target), ffgl::kSuccess);
  EXPECT_EQ(counts(), (std::vector<float>{3, 1})) << "a frame reconnects after code 22";
  framed.reset();
  EXPECT_EQ(counts(), (std::vector<float>{3, 2})) << "code 19 detaches a connected instance";

  auto idle = Instantiate(*probe, 128, 8);
  ASSERT_TRUE(idle);
  idle.reset();
  EXPECT_EQ(counts(), (std::vector<float>{3, 2})) << "never connected, never detached";
}

// The main pass reads the picture (Width x Height) from the lower-left corner of a
// larger allocation through maxUV; the padding around it must never show.
TEST(HostInstance, PictureInsideALargerTextureComesOutExactly) {
  kiv::test::Context();
  auto passthrough = kiv::test::LoadLibrary(kiv::test::TestPluginPath("passthrough"));
  ASSERT_TRUE(passthrough);
  struct SizeCase {
    int width, height, hardwareWidth, hardwareHeight;
  };
  for (const SizeCase& size :
       {SizeCase{40, 24, 64, 32}, SizeCase{37, 21, 128, 64}, SizeCase{48, 30, 48, 30}}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " in "
                                    << size.hardwareWidth << "x" << size.hardwareHeight);
    auto instance = Instantiate(*passthrough, size.width, size.height);
    ASSERT_TRUE(instance);
    const std::vector<std::uint8_t> picture = Picture(size.width, size.height);
    InputTexture input(size.width, size.height, size.hardwareWidth, size.hardwareHeight);
    input.Upload(picture, 0xFFFF00FFu);  // opaque magenta around the picture
    HostFramebuffer target(size.width, size.height);
    ClearToSentinel(target);
    ASSERT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess);
    const std::vector<std::uint8_t> output = target.ReadPixels();
    // Every sample lands on a texel centre, so the copy is exact (tolerance 0); a
    // wrong maxUV would stretch the picture or pull in the magenta.
    int off = 0;
    for (std::size_t i = 0; i < output.size(); ++i) off += output[i] != picture[i] ? 1 : 0;
    EXPECT_EQ(off, 0) << "channels that differ from the input";
  }
}

// The real effect blended fully back to its input ("Mix" 0) draws the input: the
// whole chain from the host's texture to the host's framebuffer, less the strips.
TEST(HostInstance, RealEffectAtMixZeroDrawsItsInput) {
  kiv::test::Context();
  const PluginLibrary& plugin = kiv::test::Plugin();
  auto instance = Instantiate(plugin, 64, 48);
  ASSERT_TRUE(instance);
  ASSERT_TRUE(instance->SetParameter("Mix", 0.0f));
  const std::vector<std::uint8_t> picture = Picture(64, 48);
  InputTexture input(64, 48, 80, 64);
  input.Upload(picture, 0xFFFF00FFu);
  HostFramebuffer target(64, 48);
  ClearToSentinel(target);
  ASSERT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess);
  const std::vector<std::uint8_t> output = target.ReadPixels();
  // Un-premultiplying and premultiplying again in 8 bits moves a channel by at most 2.
  int off = 0, worst = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const int d = std::abs(output[i] - picture[i]);
    off += d > 2 ? 1 : 0;
    worst = std::max(worst, d);
  }
  EXPECT_EQ(off, 0) << "worst difference " << worst;
}

// What the probe's main program received, frame by frame, through the host's codes.
TEST(HostInstance, StandardAndParameterUniformsReachTheMainProgram) {
  kiv::test::Context();
  auto probe = kiv::test::LoadLibrary(kiv::test::TestPluginPath("uniform_probe"));
  ASSERT_TRUE(probe);
  auto instance = Instantiate(*probe, 128, 8);
  ASSERT_TRUE(instance);
  HostFramebuffer target(128, 8);
  InputTexture input(128, 8);
  input.Upload(Picture(128, 8));
  constexpr std::uint32_t kStrips = 0;
  const std::uint32_t renderScale = *probe->FindParameter("Render_Scale");

  ASSERT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess);
  const kiv::test::ProbeValues first = kiv::test::ReadProbe(target);
  EXPECT_EQ(first.frame, 1);
  EXPECT_GT(first.time, 0.0f);
  EXPECT_LT(first.time, 600.0f) << "seconds since the instance was made";
  EXPECT_EQ(first.deltaTime, first.time);
  EXPECT_EQ(first.resolutionX, 128.0f);
  EXPECT_EQ(first.resolutionY, 8.0f);
  EXPECT_EQ(first.bpm, 120.0f);
  EXPECT_EQ(first.phase, 0.0f);
  EXPECT_EQ(first.strips, 4.0f);
  EXPECT_EQ(first.renderScale, 0.0f);

  // A failing frame still counts; the host's values arrive with the next frame.
  EXPECT_EQ(instance->ProcessFrame(nullptr, target), ffgl::kFailure);
  instance->SetBeat(140.0f, 0.25f);
  ASSERT_EQ(instance->Resize(96, 6), ffgl::kSuccess);
  ASSERT_EQ(instance->SetParameter(kStrips, 12.5f), ffgl::kSuccess);
  ASSERT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess);
  const kiv::test::ProbeValues third = kiv::test::ReadProbe(target);
  EXPECT_EQ(third.frame, 3);
  EXPECT_GT(third.time, first.time);
  EXPECT_GT(third.deltaTime, 0.0f);
  EXPECT_LT(third.deltaTime, third.time - first.time + 1e-6f);
  EXPECT_EQ(third.resolutionX, 96.0f);
  EXPECT_EQ(third.resolutionY, 6.0f);
  EXPECT_EQ(third.bpm, 140.0f);
  EXPECT_EQ(third.phase, 0.25f);
  EXPECT_EQ(third.strips, 12.5f) << "sent unclamped";

  // Option values are sent as stored, fractions included.
  ASSERT_EQ(instance->SetParameter(renderScale, 1.5f), ffgl::kSuccess);
  ASSERT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess);
  EXPECT_EQ(kiv::test::ReadProbe(target).renderScale, 1.5f);
  ASSERT_EQ(instance->SetParameter(renderScale, 7.0f), ffgl::kSuccess);
  ASSERT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess);
  EXPECT_EQ(kiv::test::ReadProbe(target).renderScale, 0.0f);
}

}  // namespace
