// The plug-in's output is valid premultiplied colour (finite, 0 <= rgb <= alpha <= 1) on a
// float framebuffer, where nothing clamps what the main pass writes, with every optional
// step of the main wrapper switched on; and colour that is already valid passes the
// wrapper's final guard unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gl/host_test_support.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;

constexpr int kWidth = 320, kHeight = 180;

// A saturated, soft-edged figure (an upright ellipse with a head) on a transparent
// background, `shift` pixels right of centre; premultiplied RGBA8, bottom row first.
std::vector<std::uint8_t> Figure(int shift) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float cx = 0.5f * kWidth + static_cast<float>(shift);
      const float bx = (x - cx) / (0.16f * kWidth), by = (y - 0.42f * kHeight) / (0.34f * kHeight);
      const float hx = (x - cx) / (0.06f * kWidth), hy = (y - 0.84f * kHeight) / (0.1f * kHeight);
      const float d = std::fmin(std::sqrt(bx * bx + by * by), std::sqrt(hx * hx + hy * hy));
      // A wide soft edge: alpha falls from 1 to 0 over a fifth of the radius.
      const float a = std::fmin(1.0f, std::fmax(0.0f, (1.0f - d) * 5.0f));
      const float u = static_cast<float>(x) / kWidth, v = static_cast<float>(y) / kHeight;
      const float straight[3] = {0.5f + 0.5f * std::sin(12.0f * u), 0.9f * v, 1.0f - 0.8f * u * v};
      std::uint8_t* out = &bytes[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>(std::lround(straight[c] * a * 255.0f));
      out[3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
    }
  }
  return bytes;
}

struct Violations {
  int count = 0;
  float worst = 0.0f;  // largest amount by which a pixel breaks a rule
  std::string first;
};

// Every pixel must be finite with 0 <= r, g, b <= a <= 1.
Violations CheckPremultiplied(const std::vector<float>& pixels, int width) {
  Violations v;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const float r = pixels[i], g = pixels[i + 1], b = pixels[i + 2], a = pixels[i + 3];
    float excess = 0.0f;
    bool broken = false;
    for (float value : {r, g, b, a}) {
      if (!std::isfinite(value)) broken = true;
      if (value < 0.0f) excess = std::fmax(excess, -value);
    }
    excess = std::fmax(excess, a - 1.0f);
    for (float value : {r, g, b}) excess = std::fmax(excess, value - a);
    if (!broken && !(excess > 0.0f)) continue;
    if (v.count++ == 0) {
      const std::size_t pixel = i / 4;
      v.first = testing::PrintToString(testing::Message()
                                       << "(" << pixel % width << ", " << pixel / width << ") = ("
                                       << r << ", " << g << ", " << b << ", " << a << ")");
    }
    v.worst = std::fmax(v.worst, broken ? INFINITY : excess);
  }
  return v;
}

struct Setting {
  const char* name;
  float value;
};

void Apply(PluginInstance& instance, std::initializer_list<Setting> settings) {
  for (const Setting& s : settings) ASSERT_TRUE(instance.SetParameter(s.name, s.value)) << s.name;
}

// Relief, vivid colour, inertia at its strongest and the motion reveal, over a figure
// that moves, so the key light swings and the reveal has motion to show.
TEST(OutputValidity, EveryOptionalStepOnAFloatFramebufferGivesValidPremultipliedColour) {
  kiv::test::Context();
  std::string error;
  auto instance = PluginInstance::Create(kiv::test::Plugin(), kWidth, kHeight, &error);
  ASSERT_NE(instance, nullptr) << error;
  Apply(*instance, {{"Studio_3D", 1.0f},
                    {"Volume_3D", 1.0f},
                    {"Mono", 0.0f},
                    {"Show", 1.0f},
                    {"Strips", 10.0f},
                    {"Background", 0.5f},
                    {"Inertia", 2.0f},
                    {"Motion_Mode", 1.0f},
                    {"Motion", 1.0f},
                    {"Render_Scale", 1.0f}});
  for (GLenum format : {GLenum{GL_RGBA32F}, GLenum{GL_RGBA8}}) {
    SCOPED_TRACE(format == GL_RGBA8 ? "RGBA8 framebuffer" : "RGBA32F framebuffer");
    HostFramebuffer output(kWidth, kHeight, format);
    ASSERT_TRUE(output.Complete());
    InputTexture input(kWidth, kHeight);
    double t = 40.0;
    for (int frame = 0; frame < 5; ++frame, t += 1.0 / 30.0) {
      SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
      input.Upload(Figure(6 * frame));
      instance->SetTime(t);
      output.Clear(0.0f, 0.0f, 0.0f, 0.0f);
      ASSERT_EQ(instance->ProcessFrame(&input, output), ffgl::kSuccess);
      const Violations v = CheckPremultiplied(output.ReadFloatPixels(), kWidth);
      EXPECT_EQ(v.count, 0) << "first " << v.first << ", worst by " << v.worst;
    }
  }
}

// "Mix" 0 draws the input; with the relief and the reveal off, the wrapper's guard is the
// only step after the effect, and it must not touch colour that is already valid.
TEST(OutputValidity, ValidColourPassesTheFinalGuardUnchanged) {
  kiv::test::Context();
  std::string error;
  auto instance = PluginInstance::Create(kiv::test::Plugin(), kWidth, kHeight, &error);
  ASSERT_NE(instance, nullptr) << error;
  Apply(*instance, {{"Mix", 0.0f}, {"Studio_3D", 0.0f}, {"Render_Scale", 1.0f}});
  HostFramebuffer output(kWidth, kHeight, GL_RGBA32F);
  InputTexture input(kWidth, kHeight);
  const std::vector<std::uint8_t> picture = Figure(0);
  input.Upload(picture);
  instance->SetTime(1.0);
  ASSERT_EQ(instance->ProcessFrame(&input, output), ffgl::kSuccess);
  const std::vector<float> pixels = output.ReadFloatPixels();
  // The input's own bytes / 255, up to float rounding of un- and re-premultiplying.
  float worst = 0.0f;
  int faint = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    worst = std::fmax(worst, std::fabs(pixels[i] - picture[i] / 255.0f));
    if (i % 4 == 3 && picture[i] > 0 && picture[i] < 64) ++faint;
  }
  EXPECT_LE(worst, 1e-6f);
  EXPECT_GT(faint, 100) << "the figure has a soft edge to check";
}

}  // namespace
