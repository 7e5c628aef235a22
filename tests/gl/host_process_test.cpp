// Process-wide state of a freshly loaded plug-in: the prototype instance, the one
// attempt at loading GL, and the clock variant chosen on the first frame. Each test
// loads private copies of the library so that it sees that state from the start.
#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gl/host_test_support.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using kiv::host::PluginLibrary;
using kiv::test::LoadFreshCopy;

constexpr std::uint32_t kProbeBuilt = 1;  // the probe's "Built" parameter

// The number of probe objects this copy had built when its prototype was made.
float PrototypeBuiltCount(const PluginLibrary& probe) {
  return ffgl::ToFloat(probe.Call(ffgl::kGetParameterDefault, kProbeBuilt));
}

TEST(HostProcess, ParameterCountAsTheVeryFirstCall) {
  kiv::test::Context();
  auto plugin = LoadFreshCopy(KIV_PLUGIN_PATH);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->Call(ffgl::kGetNumParameters, std::uint64_t{0}), 24u);
  const char* name =
      ffgl::ToPointer<const char>(plugin->Call(ffgl::kGetParameterName, std::uint64_t{0}));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Strips");
}

TEST(HostProcess, PrototypeLivesUntilDeinitialise) {
  kiv::test::Context();
  auto probe = LoadFreshCopy(kiv::test::TestPluginPath("uniform_probe"));
  ASSERT_TRUE(probe);
  EXPECT_EQ(std::string(probe->Info().name, 13), "Kiv Sorvaneth");  // needs no prototype
  EXPECT_EQ(PrototypeBuiltCount(*probe), 1.0f);

  std::string error;
  auto instance = PluginInstance::Create(*probe, 64, 8, &error);
  ASSERT_TRUE(instance) << error;
  EXPECT_EQ(PrototypeBuiltCount(*probe), 1.0f) << "an instance must not replace the prototype";
  EXPECT_EQ(instance->GetParameter(kProbeBuilt), 1.0f) << "instances start at the defaults";

  EXPECT_EQ(probe->Call(ffgl::kDeinitialise, std::uint64_t{0}), ffgl::kSuccess);
  EXPECT_EQ(PrototypeBuiltCount(*probe), 3.0f) << "code 2 then a question builds a fresh one";
  EXPECT_EQ(probe->Call(ffgl::kDeinitialise, std::uint64_t{0}), ffgl::kSuccess);
  EXPECT_EQ(probe->Call(ffgl::kInitialise, std::uint64_t{0}), ffgl::kSuccess);
  EXPECT_EQ(probe->Call(ffgl::kInitialise, std::uint64_t{0}), ffgl::kSuccess);
  EXPECT_EQ(PrototypeBuiltCount(*probe), 4.0f) << "code 34 builds one only when missing";

  // Instances are not touched by code 2.
  EXPECT_EQ(probe->Call(ffgl::kDeinitialise, std::uint64_t{0}), ffgl::kSuccess);
  const char* text = ffgl::ToPointer<const char>(
      probe->Call(ffgl::kGetParameterDisplay, std::uint64_t{0}, instance->Handle()));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "4.000000");
  HostFramebuffer target(64, 8);
  InputTexture input(64, 8);
  input.Upload(std::vector<std::uint8_t>(64 * 8 * 4, 255));
  EXPECT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess);
}

// Every question that needs the parameter table builds the prototype, also those whose
// answer does not depend on it. Seen through the probe's construction counter: a question
// that built one leaves it for code 2 to delete, so the next code 6 builds another.
TEST(HostProcess, EveryTableQuestionBuildsThePrototype) {
  kiv::test::Context();
  auto probe = LoadFreshCopy(kiv::test::TestPluginPath("uniform_probe"));
  ASSERT_TRUE(probe);
  const ffgl::ElementQuery query{0, 0};
  const struct {
    std::uint32_t code;
    std::uint64_t input;
  } questions[] = {
      {ffgl::kGetNumParameters, 0},
      {ffgl::kGetPluginShortName, 0},
      {ffgl::kGetNumFileParameterExtensions, 0},
      {ffgl::kGetFileParameterExtension, ffgl::FromPointer(&query)},
      {ffgl::kGetNumElementSeparators, 0},
      {ffgl::kGetSeparatorElementIndex, ffgl::FromPointer(&query)},
  };
  for (const auto& question : questions) {
    SCOPED_TRACE(question.code);
    probe->Call(ffgl::kDeinitialise, std::uint64_t{0});
    const float before = PrototypeBuiltCount(*probe);
    probe->Call(ffgl::kDeinitialise, std::uint64_t{0});
    probe->Call(question.code, question.input);
    probe->Call(ffgl::kDeinitialise, std::uint64_t{0});
    EXPECT_EQ(PrototypeBuiltCount(*probe), before + 2.0f);
  }
}

TEST(HostProcess, FailedGlLoadIsFinal) {
  kiv::test::Context();
  auto probe = LoadFreshCopy(kiv::test::TestPluginPath("uniform_probe"));
  ASSERT_TRUE(probe);
  const EGLDisplay display = eglGetCurrentDisplay();
  const EGLContext context = eglGetCurrentContext();
  ASSERT_EQ(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT), EGL_TRUE);
  std::string error;
  EXPECT_FALSE(PluginInstance::Create(*probe, 64, 8, &error)) << "no context is current";
  ASSERT_EQ(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context), EGL_TRUE);
  EXPECT_FALSE(PluginInstance::Create(*probe, 64, 8, &error)) << "the failed load is final";

  auto other = LoadFreshCopy(kiv::test::TestPluginPath("uniform_probe"));
  ASSERT_TRUE(other);
  EXPECT_TRUE(PluginInstance::Create(*other, 64, 8, &error)) << "another copy loads GL";
}

// With "FX_DEMO_CLOCK" present (even empty) on the first frame, `time` follows the
// host's clock.
TEST(HostProcess, DemoClockFollowsHostTime) {
  kiv::test::Context();
  auto probe = LoadFreshCopy(kiv::test::TestPluginPath("uniform_probe"));
  ASSERT_TRUE(probe);
  std::string error;
  auto instance = PluginInstance::Create(*probe, 128, 8, &error);
  ASSERT_TRUE(instance) << error;
  HostFramebuffer target(128, 8);
  InputTexture input(128, 8);
  input.Upload(std::vector<std::uint8_t>(128 * 8 * 4, 255));

  struct Frame {
    double hostTime;
    float time, deltaTime;
  };
  const Frame frames[] = {{10.0, 10.0f, 0.25f},
                          {10.02, 10.02f, 10.02f - 10.0f},
                          {10.04, 10.04f, 10.04f - 10.02f},
                          {4100.5, 4.5f, 0.0f}};
  setenv("FX_DEMO_CLOCK", "", 1);
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.hostTime);
    instance->SetTime(f.hostTime);
    const ffgl::Result result = instance->ProcessFrame(&input, target);
    unsetenv("FX_DEMO_CLOCK");  // decided once, on the first frame
    ASSERT_EQ(result, ffgl::kSuccess);
    const kiv::test::ProbeValues values = kiv::test::ReadProbe(target);
    EXPECT_EQ(values.time, f.time);
    EXPECT_EQ(values.deltaTime, f.deltaTime);
  }
}

}  // namespace
