// The life of an instance, over and over: instantiate, frames on every route, teardown.
// Nothing it made may outlive it, neither a GL object of any kind nor heap memory, and an
// object torn down and set up again renders exactly like a fresh one.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/zezo_sorvaneth.h"
#include "gl/host_test_support.h"
#include "support/echo_state_effect.h"
#include "support/pipeline_harness.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes its allocator has handed out and not taken back
// (gcc ships no header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using kiv::host::PluginLibrary;

// Small and wide: the analysis fields at their smallest keep every frame cheap.
constexpr int kWidth = 256, kHeight = 8;

// Bytes of heap in use. Under AddressSanitizer the allocator is its own and glibc's
// statistics stay empty.
std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A soft-edged subject that moves, so the motion, history and physics passes have work.
std::vector<std::uint8_t> Subject(int frame) {
  return kiv::test::Picture(kWidth, kHeight, [frame](int x, int y) {
    const float d = std::fabs(static_cast<float>(x - 90 - 5 * (frame % 6)));
    const float a = std::fmin(1.0f, std::fmax(0.0f, (50.0f - d) / 10.0f)) * (y == 0 ? 0.6f : 1.0f);
    return kiv::test::Pixel{0.2f + 0.003f * static_cast<float>(x), 0.7f, 0.4f, a};
  });
}

struct Setting {
  const char* name;
  float value;
};

// The routes of a frame through the pipeline, each with the settings that select it.
struct Route {
  const char* name;
  std::vector<Setting> settings;
};

const std::vector<Route>& Routes() {
  static const std::vector<Route> routes = {
      {"direct", {{"Render_Scale", 1.0f}}},
      {"scaled", {{"Render_Scale", 3.0f}}},  // "50%"
      {"motion", {{"Render_Scale", 1.0f}, {"Motion_Mode", 1.0f}}},
      {"relief", {{"Motion_Mode", 0.0f}, {"Studio_3D", 1.0f}, {"Inertia", 2.0f}}},
      // Debris where the plug-in has it; the direct route where it does not.
      {"debris", {{"Studio_3D", 0.0f}, {"Material", 1.0f}, {"Debris", 0.35f}}},
  };
  return routes;
}

// Frames of one instance's life, as a host makes them.
class Host {
 public:
  Host() : output_(kWidth, kHeight), input_(kWidth, kHeight) {}

  void Frame(PluginInstance& instance) {
    input_.Upload(Subject(frame_));
    instance.SetTime(10.0 + frame_ / 60.0);
    ++frame_;
    ASSERT_EQ(instance.ProcessFrame(&input_, output_), ffgl::kSuccess);
  }

  // Every route of the torn-strip effect, two frames each.
  void AllRoutes(PluginInstance& instance) {
    for (const Route& route : Routes()) {
      SCOPED_TRACE(route.name);
      for (const Setting& s : route.settings) ASSERT_TRUE(instance.SetParameter(s.name, s.value));
      for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(Frame(instance));
    }
  }

 private:
  HostFramebuffer output_;
  InputTexture input_;
  int frame_ = 0;
};

std::unique_ptr<PluginInstance> Instantiate(const PluginLibrary& plugin) {
  std::string error;
  auto instance = PluginInstance::Create(plugin, kWidth, kHeight, &error);
  EXPECT_TRUE(instance) << error;
  return instance;
}

// One cycle: the torn-strip effect through every route and the echo and state effect,
// each instantiated, driven and torn down.
void Cycle(Host& host, const PluginLibrary& sorvaneth, const PluginLibrary& echoState) {
  auto strips = Instantiate(sorvaneth);
  ASSERT_TRUE(strips);
  ASSERT_NO_FATAL_FAILURE(host.AllRoutes(*strips));
  auto memory = Instantiate(echoState);
  ASSERT_TRUE(memory);
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(host.Frame(*memory));
}

TEST(Lifecycle, ManyCyclesLeaveNoGlObjectAndNoHeapBehind) {
  constexpr int kCycles = 20;
  // A leak repeats in every cycle. The GL driver's own memory does not: it grows caches
  // now and then in steps, and its rasteriser threads take and give back megabytes at
  // moments of their own, so that one cycle shows a step up and another the same step
  // down. Most cycles grow the heap by a little only, so the lower quartile of the
  // cycles' growth must stay little; one leaked instance, whose assembled shader texts
  // alone take tens of kilobytes, lifts every cycle above it.
  constexpr long long kLittle = 16 * 1024;

  kiv::test::Context();
  const PluginLibrary& sorvaneth = kiv::test::Plugin();
  auto echoState = kiv::test::LoadLibrary(kiv::test::TestPluginPath("echo_state"));
  ASSERT_TRUE(echoState);
  Host host;
  const kiv::test::GlObjects start = kiv::test::LiveGlObjects();
  {
    // Instances that stay through the cycles keep every program in the shared cache, so
    // the cycles compile nothing and the heap is not stirred by the compiler.
    auto keepStrips = Instantiate(sorvaneth);
    auto keepMemory = Instantiate(*echoState);
    ASSERT_TRUE(keepStrips && keepMemory);
    ASSERT_NO_FATAL_FAILURE(host.AllRoutes(*keepStrips));
    ASSERT_NO_FATAL_FAILURE(host.Frame(*keepMemory));
    const kiv::test::GlObjects kept = kiv::test::LiveGlObjects();

    // First use of every path. The driver goes on growing its caches over the first few
    // cycles of the debris route, so three run before any is measured.
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
      ASSERT_NO_FATAL_FAILURE(Cycle(host, sorvaneth, *echoState));
      EXPECT_EQ(kiv::test::LiveGlObjects(), kept);
    }
    std::vector<long long> growth;
    std::size_t heap = HeapInUse();
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      SCOPED_TRACE(testing::Message() << "cycle " << cycle + 4);
      ASSERT_NO_FATAL_FAILURE(Cycle(host, sorvaneth, *echoState));
      ASSERT_EQ(kiv::test::LiveGlObjects(), kept);
      const std::size_t now = HeapInUse();
      growth.push_back(static_cast<long long>(now) - static_cast<long long>(heap));
      heap = now;
    }
    std::vector<long long> sorted = growth;
    std::sort(sorted.begin(), sorted.end());
    const long long lowerQuartile = sorted[kCycles / 4];
    EXPECT_LE(lowerQuartile, kLittle) << "heap growth per cycle in bytes: "
                               << testing::PrintToString(growth);
  }
  // With the last instances gone, so are the shared programs and pooled targets.
  EXPECT_EQ(kiv::test::LiveGlObjects(), start);
}

// ---- Teardown and set-up again on one object -----------------------------------------

// One directly linked effect object with set-up and teardown on demand, drawing into its
// own framebuffer the way a host's frame call does.
template <typename Effect>
class Object {
 public:
  Object() : output_(kWidth, kHeight), input_(kWidth, kHeight) {}
  ~Object() {
    kiv::test::Context();
    if (setUp_) effect_.GlTearDown();
  }

  bool SetUp() {
    const ffgl::Viewport viewport{0, 0, kWidth, kHeight};
    setUp_ = effect_.GlSetUp(viewport) == ffgl::kSuccess;
    return setUp_;
  }
  void TearDown() {
    effect_.GlTearDown();
    setUp_ = false;
  }
  // Every parameter back at its default, as in a fresh object.
  void Defaults() {
    for (std::uint32_t i = 0; i < effect_.ParameterCount(); ++i) {
      effect_.SetNumber(i, effect_.Record(i)->defaultValue);
    }
  }
  void Set(const char* name, float value) {
    const auto param = effect_.ParameterByName(name);
    ASSERT_NE(param, nullptr) << name;
    param->SetValue(value);
  }

  std::vector<std::uint8_t> Frame(int index) {
    input_.Upload(Subject(index));
    effect_.SetHostTime(30.0 + index / 60.0);
    ffgl::TextureRecord texture{kWidth, kHeight, kWidth, kHeight, input_.Handle()};
    ffgl::TextureRecord* textures[1] = {&texture};
    const ffgl::FrameRecord frame{1, textures, output_.Framebuffer()};
    glBindFramebuffer(GL_FRAMEBUFFER, output_.Framebuffer());
    glViewport(0, 0, kWidth, kHeight);
    EXPECT_EQ(effect_.HostFrame(frame), ffgl::kSuccess);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return output_.ReadPixels();
  }

 private:
  bool contextCurrent_ = (kiv::test::Context(), true);
  Effect effect_;
  HostFramebuffer output_;
  InputTexture input_;
  bool setUp_ = false;
};

// The same frames from an object that lived a different life before its teardown and
// from a fresh object: every frame after the new set-up is the fresh object's, byte for
// byte. The host clock runs on at 60 frames per second through both lives (the frame
// step, which a teardown keeps, is then the fresh object's too).
template <typename Effect>
void ExpectSetUpAgainLikeFresh(const std::vector<Setting>& before,
                               const std::vector<Setting>& after) {
  Object<Effect> reused, fresh;
  ASSERT_TRUE(reused.SetUp());
  for (const Setting& s : before) reused.Set(s.name, s.value);
  for (int i = 0; i < 5; ++i) reused.Frame(i);
  reused.TearDown();
  ASSERT_TRUE(reused.SetUp());
  reused.Defaults();

  ASSERT_TRUE(fresh.SetUp());
  for (const Setting& s : after) {
    reused.Set(s.name, s.value);
    fresh.Set(s.name, s.value);
  }
  // The host's clock goes on: a time kept from before the teardown would look current.
  for (int i = 5; i < 10; ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i - 4 << " after set-up");
    const std::vector<std::uint8_t> expected = fresh.Frame(i);
    const std::vector<std::uint8_t> actual = reused.Frame(i);
    ASSERT_EQ(actual.size(), expected.size());
    std::size_t differing = 0, first = actual.size();
    for (std::size_t b = 0; b < actual.size(); ++b) {
      if (actual[b] == expected[b]) continue;
      if (differing++ == 0) first = b;
    }
    EXPECT_EQ(differing, 0u) << "first at pixel " << first / 4 << ", channel " << first % 4 << ": "
                             << +actual[first] << " instead of " << +expected[first];
  }
}

// The torn-strip effect with its strips standing still ("Speed" 0), so its picture does
// not follow the wall clock; before the teardown it ran scaled with the motion reveal.
TEST(Lifecycle, TornStripsSetUpAgainRenderLikeAFreshInstance) {
  ExpectSetUpAgainLikeFresh<ZEZO_Sorvaneth>(
      {{"Speed", 0.0f}, {"Render_Scale", 3.0f}, {"Motion_Mode", 1.0f}, {"Edge_Smooth", 0.3f}},
      {{"Speed", 0.0f}, {"Render_Scale", 1.0f}, {"Motion_Mode", 1.0f}, {"Show", 1.0f}});
}

// Echo ring and state passes start over after a new set-up as they do in a fresh object.
TEST(Lifecycle, EchoAndStateSetUpAgainRenderLikeAFreshInstance) {
  ExpectSetUpAgainLikeFresh<kiv::test::EchoStateEffect>({}, {});
}

}  // namespace
