// Debris through the real plug-in, as a host drives it: "Auto" on the torn-strip effect is
// "Leaf Paper", and pieces thrown off a running subject change the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/host_test_support.h"
#include "support/gl_test_env.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using Bytes = std::vector<std::uint8_t>;

// Wide and low: the analysis fields are 480 x 120.
constexpr int kWidth = 192, kHeight = 48;

// A soft-edged disc running left to right at 0.6 picture widths per second.
Bytes RunningDisc(double t) {
  const float cx = 0.15f + 0.6f * static_cast<float>(t);
  return kiv::test::Picture(kWidth, kHeight, [&](int x, int y) {
    const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
    const float dx = (u - cx) * 4.0f, dy = v - 0.5f;
    const float a =
        kiv::fieldref::clamp((0.25f - std::sqrt(dx * dx + dy * dy)) / 0.02f, 0.0f, 1.0f);
    return kiv::test::Pixel{0.9f, 0.5f + 0.5f * std::sin(25 * u), 0.3f, a};
  });
}

TEST(DebrisPlugin, AutoIsLeafPaperOnTheTornStripEffect) {
  kiv::test::Context();
  // The shaders' time follows the host clock, so instances fed the same times draw alike.
  auto plugin = kiv::test::LoadFreshCopy(KIV_PLUGIN_PATH);
  ASSERT_TRUE(plugin);
  setenv("FX_DEMO_CLOCK", "", 1);
  struct Rig {
    std::unique_ptr<PluginInstance> instance;
    std::unique_ptr<HostFramebuffer> output;
  };
  // "Auto", "Leaf Paper" and "None".
  const float materials[3] = {1.0f, 4.0f, 0.0f};
  std::vector<Rig> rigs;
  for (float material : materials) {
    std::string error;
    Rig rig{PluginInstance::Create(*plugin, kWidth, kHeight, &error),
            std::make_unique<HostFramebuffer>(kWidth, kHeight)};
    ASSERT_NE(rig.instance, nullptr) << error;
    ASSERT_TRUE(rig.instance->SetParameter("Material", material));
    ASSERT_TRUE(rig.instance->SetParameter("Debris", 1.0f));
    rigs.push_back(std::move(rig));
  }
  InputTexture input(kWidth, kHeight);
  int differing = 0;
  for (int frame = 0; frame < 10; ++frame) {
    const double t = frame / 30.0;
    input.Upload(RunningDisc(t));
    std::vector<Bytes> out;
    for (Rig& rig : rigs) {
      rig.instance->SetTime(20.0 + t);
      ASSERT_EQ(rig.instance->ProcessFrame(&input, *rig.output), ffgl::kSuccess);
      out.push_back(rig.output->ReadPixels());
      unsetenv("FX_DEMO_CLOCK");  // decided once, on the first frame
    }
    ASSERT_EQ(out[0], out[1]) << "frame " << frame;
    differing += out[1] != out[2] ? 1 : 0;
  }
  EXPECT_GT(differing, 2) << "the pieces show";
}

}  // namespace
