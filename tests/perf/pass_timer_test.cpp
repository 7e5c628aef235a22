// The pass timer of the real plug-in: switched on by "FX_PASS_TIMES" when the library loads
// (each test loads a private copy of the plug-in file), one line on the standard error stream
// every 30 frames of all instances, in its exact format, with each stage's time under its
// own name.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "gl/host_test_support.h"
#include "support/pipeline_harness.h"
#include "support/scoped_env.h"
#include "tools/ffglhost/pass_times.h"
#include "tools/ffglhost/stream_capture.h"

namespace {

using kiv::host::PluginInstance;
using kiv::host::StreamCapture;

// Wide and low, so that the field set is the smallest (480 x 16) and frames are cheap.
constexpr int kWidth = 480, kHeight = 16;

// A private copy of the plug-in, loaded with or without the variable set.
std::unique_ptr<kiv::host::PluginLibrary> LoadPlugin(bool passTimes, const char* value = "1") {
  kiv::test::ScopedEnv env;
  env.Set("FX_PASS_TIMES", passTimes ? std::optional<std::string>(value) : std::nullopt);
  return kiv::test::LoadFreshCopy(KIV_PLUGIN_PATH);
}

class PassTimer : public testing::Test {
 protected:
  void SetUp() override {
    kiv::test::Context();
    input_ = std::make_unique<kiv::host::InputTexture>(kWidth, kHeight);
    input_->Upload(kiv::test::Picture(kWidth, kHeight, [](int x, int y) {
      const bool inside = x > kWidth / 4 && x < 3 * kWidth / 4 && y > kHeight / 4;
      return kiv::test::Pixel{0.8f, 0.6f, 0.3f, inside ? 1.0f : 0.0f};
    }));
    output_ = std::make_unique<kiv::host::HostFramebuffer>(kWidth, kHeight);
  }

  std::unique_ptr<PluginInstance> Instance(kiv::host::PluginLibrary& library) {
    std::string error;
    auto instance = PluginInstance::Create(library, kWidth, kHeight, &error);
    EXPECT_TRUE(instance) << error;
    return instance;
  }

  void Frames(PluginInstance& instance, int count) {
    for (int i = 0; i < count; ++i) {
      instance.SetTime(frame_ / 30.0);
      ++frame_;
      ASSERT_EQ(instance.ProcessFrame(input_.get(), *output_), ffgl::kSuccess);
    }
  }

  std::unique_ptr<kiv::host::InputTexture> input_;
  std::unique_ptr<kiv::host::HostFramebuffer> output_;
  int frame_ = 0;
};

// "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f
// debris %.3f\n"
const std::regex kLine(
    R"(passes ms: stab \d+\.\d{3} fields \d+\.\d{3} hist \d+\.\d{3} pre \d+\.\d{3} )"
    R"(state \d+\.\d{3} main \d+\.\d{3} blit \d+\.\d{3} debris \d+\.\d{3}\n)");

TEST_F(PassTimer, PrintsTheAveragesEveryThirtyFrames) {
  auto library = LoadPlugin(true);
  ASSERT_TRUE(library);
  auto instance = Instance(*library);
  ASSERT_TRUE(instance);
  StreamCapture capture(stderr);
  Frames(*instance, 29);
  EXPECT_EQ(capture.Take(), "") << "nothing before the 30th frame";
  Frames(*instance, 1);
  const std::string first = capture.Take();
  EXPECT_TRUE(std::regex_match(first, kLine)) << first;
  Frames(*instance, 29);
  EXPECT_EQ(capture.Take(), "");
  Frames(*instance, 1);
  const std::string second = capture.Finish();
  EXPECT_TRUE(std::regex_match(second, kLine)) << second;
}

TEST_F(PassTimer, OffWhenTheVariableWasNotSetAtLoad) {
  auto library = LoadPlugin(false);
  ASSERT_TRUE(library);
  auto instance = Instance(*library);
  ASSERT_TRUE(instance);
  // Set after loading: too late.
  kiv::test::ScopedEnv env;
  env.Set("FX_PASS_TIMES", "1");
  StreamCapture capture(stderr);
  Frames(*instance, 60);
  EXPECT_EQ(capture.Finish(), "");
}

TEST_F(PassTimer, FramesOfEveryInstanceCount) {
  auto library = LoadPlugin(true);
  ASSERT_TRUE(library);
  auto a = Instance(*library);
  auto b = Instance(*library);
  ASSERT_TRUE(a && b);
  StreamCapture capture(stderr);
  for (int i = 0; i < 14; ++i) {
    Frames(*a, 1);
    Frames(*b, 1);
  }
  Frames(*a, 1);
  EXPECT_EQ(capture.Take(), "") << "29 frames of two instances";
  Frames(*b, 1);
  EXPECT_TRUE(std::regex_match(capture.Finish(), kLine));
}

TEST_F(PassTimer, EachStageIsTimedUnderItsOwnName) {
  auto library = LoadPlugin(true);
  ASSERT_TRUE(library);
  auto instance = Instance(*library);
  ASSERT_TRUE(instance);
  StreamCapture capture(stderr);
  Frames(*instance, 30);
  const std::vector<kiv::host::PassTimes> lines = kiv::host::ParsePassTimes(capture.Finish());
  ASSERT_EQ(lines.size(), 1u);
  const kiv::host::PassTimes& times = lines.front();
  // The effect's defaults at full size: the input stabilisation, the fields, the strip edges
  // and the main pass draw; no echo, state, upscaling or debris.
  const double main = times.Of("main").value_or(-1.0);
  double idleMost = 0.0;
  for (const char* idle : {"hist", "state", "blit", "debris"}) {
    const double ms = times.Of(idle).value_or(1e9);
    EXPECT_LT(ms, 0.1 * main) << idle;
    idleMost = std::max(idleMost, ms);
  }
  for (const char* busy : {"stab", "fields", "pre"}) {
    EXPECT_GT(times.Of(busy).value_or(-1.0), idleMost) << busy;
  }
}

// The line holds means per frame: together the stages take no longer than a frame call
// (they run inside it), and, being nearly all of its work, not far less.
TEST_F(PassTimer, TheLineHoldsMeansPerFrame) {
  auto library = LoadPlugin(true);
  ASSERT_TRUE(library);
  auto instance = Instance(*library);
  ASSERT_TRUE(instance);
  StreamCapture capture(stderr);
  glFinish();
  const auto start = std::chrono::steady_clock::now();
  Frames(*instance, 30);
  const double meanFrame =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
      30.0;
  const std::vector<kiv::host::PassTimes> lines = kiv::host::ParsePassTimes(capture.Finish());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_LE(lines.front().Total(), 1.01 * meanFrame + 0.01);
  EXPECT_GE(lines.front().Total(), 0.25 * meanFrame);
}

// Set to "fields", the timer also times each pass of the analysis fields: a second line
// after the stages' with the ten passes in the order they run. With the defaults every
// field pass but the reveal's and the inertia pre-filter's draws (the output is far below
// 4,000,000 pixels), and together they take most of stages "stab" and "fields".
TEST_F(PassTimer, FieldsAlsoTimesEachFieldPass) {
  auto library = LoadPlugin(true, "fields");
  ASSERT_TRUE(library);
  auto instance = Instance(*library);
  ASSERT_TRUE(instance);
  StreamCapture capture(stderr);
  Frames(*instance, 29);
  EXPECT_EQ(capture.Take(), "");
  Frames(*instance, 1);
  const std::string text = capture.Finish();
  const std::size_t lineEnd = text.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << text;
  EXPECT_TRUE(std::regex_match(text.substr(0, lineEnd + 1), kLine)) << text;
  const std::string second = text.substr(lineEnd + 1);
  EXPECT_TRUE(std::regex_match(
      second, std::regex(R"(field passes ms: input_stab \d+\.\d{3} reveal_change \d+\.\d{3} )"
                         R"(reveal_history \d+\.\d{3} mask \d+\.\d{3} blur_h \d+\.\d{3} )"
                         R"(blur_v \d+\.\d{3} field_stab \d+\.\d{3} motion \d+\.\d{3} )"
                         R"(physics \d+\.\d{3} inertia \d+\.\d{3}\n)")))
      << second;

  const std::vector<kiv::host::PassTimes> stages = kiv::host::ParsePassTimes(text);
  const std::vector<kiv::host::PassTimes> passes = kiv::host::ParseFieldPassTimes(text);
  ASSERT_EQ(stages.size(), 1u);
  ASSERT_EQ(passes.size(), 1u);
  const kiv::host::PassTimes& times = passes.front();
  for (const char* idle : {"reveal_change", "reveal_history", "inertia"}) {
    EXPECT_EQ(times.Of(idle).value_or(-1.0), 0.0) << idle;
  }
  for (const char* busy :
       {"input_stab", "mask", "blur_h", "blur_v", "field_stab", "motion", "physics"}) {
    EXPECT_GT(times.Of(busy).value_or(-1.0), 0.0) << busy;
  }
  const double both =
      stages.front().Of("stab").value_or(0.0) + stages.front().Of("fields").value_or(0.0);
  EXPECT_LE(times.Total(), 1.01 * both + 0.01);
  EXPECT_GE(times.Total(), 0.5 * both);
  // The stab stage's only pass with the defaults is the input stabilisation.
  EXPECT_LE(times.Of("input_stab").value_or(1e9), 1.01 * stages.front().Of("stab").value_or(0.0));
}

TEST_F(PassTimer, AnyOtherValueTimesTheStagesAlone) {
  auto library = LoadPlugin(true, "field");
  ASSERT_TRUE(library);
  auto instance = Instance(*library);
  ASSERT_TRUE(instance);
  StreamCapture capture(stderr);
  Frames(*instance, 30);
  const std::string text = capture.Finish();
  EXPECT_TRUE(std::regex_match(text, kLine)) << text;
}

}  // namespace
