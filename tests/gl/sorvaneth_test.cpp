// The torn-strip effect drawn by the real plug-in, against the CPU model of its formulas.
// Straight edges ("Tear" 0) keep the model exact; pixels within a pixel of a strip edge or
// end are skipped, where one ulp decides the side.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gl/host_test_support.h"
#include "support/gl_test_env.h"
#include "support/sorvaneth_reference.h"

namespace {

namespace ref = kiv::sorvanethref;
using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using kiv::host::PluginLibrary;

using Pixels = std::vector<std::uint8_t>;
using Setting = std::pair<const char*, float>;

// Picture size of most tests: wide enough for the 0.02 / 0.98 strip ends to sit well inside,
// tall enough for ten strips of about five lines each.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Settings that make the output a function of the parameters and the input alone: the whole
// frame is the subject, no stabilisation, no inertia displacement, no relief.
const std::vector<Setting> kPlain = {
    {"Scope", 0.0f},     {"Edge_Smooth", 0.0f}, {"Inertia", 0.0f},    {"Studio_3D", 0.0f},
    {"Volume_3D", 0.0f}, {"Tear", 0.0f},        {"Slide", 0.0f},      {"Speed", 0.0f},
    {"Show", 1.0f},      {"Mix", 1.0f},         {"Background", 0.0f},
};

// An input of width x height premultiplied pixels, with the function giving straight colour
// and alpha (0..255) per pixel.
template <class F>
Pixels MakeInput(int width, int height, F colourAt) {
  Pixels pixels(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::array<int, 4> c = colourAt(x, y);
      std::uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((c[k] * c[3] + 127) / 255);
      p[3] = static_cast<std::uint8_t>(c[3]);
    }
  return pixels;
}

// Opaque: red rises to the right, green upwards.
Pixels Gradient(int width, int height) {
  return MakeInput(width, height, [&](int x, int y) {
    return std::array<int, 4>{x * 255 / (width - 1), y * 255 / (height - 1), 96, 255};
  });
}

// One instance of the real plug-in with its own input and output.
class Rig {
 public:
  explicit Rig(int width = kWidth, int height = kHeight, int hardwareWidth = 0,
               int hardwareHeight = 0, const PluginLibrary& library = kiv::test::Plugin())
      : input_(width, height, hardwareWidth, hardwareHeight), output_(width, height) {
    std::string error;
    instance_ = PluginInstance::Create(library, width, height, &error);
    EXPECT_NE(instance_, nullptr) << error;
  }
  bool Ready() const { return instance_ != nullptr; }

  void Set(const std::vector<Setting>& settings) {
    for (const auto& [name, value] : settings) Set(name, value);
  }
  void Set(const std::string& name, float value) {
    EXPECT_TRUE(instance_->SetParameter(name, value)) << "no parameter " << name;
  }

  // Draws one frame at host time `t` and keeps its output.
  void Frame(const Pixels& input, double t = 1.0, std::uint32_t padding = 0) {
    input_.Upload(input, padding);
    input_pixels_ = input;
    instance_->SetTime(t);
    ASSERT_EQ(instance_->ProcessFrame(&input_, output_), ffgl::kSuccess);
    output_pixels_ = output_.ReadPixels();
  }

  std::array<int, 4> Out(int x, int y) const { return At(output_pixels_, output_.Width(), x, y); }
  std::array<int, 4> In(int x, int y) const { return At(input_pixels_, input_.Width(), x, y); }
  int Width() const { return output_.Width(); }
  int Height() const { return output_.Height(); }

  // The premultiplied input as the shader samples it: linear, clamped to the picture.
  ref::Rgba Sample(ref::Vec2 uv) const {
    const int w = input_.Width(), h = input_.Height();
    const float fx = ref::clampf(uv.x, 0.0f, 1.0f) * w - 0.5f;
    const float fy = ref::clampf(uv.y, 0.0f, 1.0f) * h - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0, ty = fy - y0;
    float c[4] = {0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        const float weight = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
        const auto p = In(std::clamp(x0 + i, 0, w - 1), std::clamp(y0 + j, 0, h - 1));
        for (int k = 0; k < 4; ++k) c[k] += weight * p[k] / 255.0f;
      }
    return {c[0], c[1], c[2], c[3]};
  }

 private:
  static std::array<int, 4> At(const Pixels& pixels, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
  bool contextCurrent_ = (kiv::test::Context(), true);  // before the GL objects below
  InputTexture input_;
  HostFramebuffer output_;
  std::unique_ptr<PluginInstance> instance_;
  Pixels input_pixels_;
  Pixels output_pixels_;
};

ref::Vec2 PixelCentre(int x, int y, int width, int height) {
  return {(x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height)};
}

// The model's answer for a pixel is certain when it is at least a pixel away from every strip
// edge and, inside a shown strip, from the strip's two ends.
bool Certain(const ref::EdgeTable& table, const ref::Settings& s, ref::Vec2 uv) {
  if (ref::nearestEdgePixels(table, s, uv) < 1.0f) return false;
  const ref::StripHit hit = ref::stripAt(table, s.strips, uv);
  if (hit.si < 0 || !ref::stripVisible(hit.si, s.time, s.speed, s.show)) return true;
  const float xl = uv.x - ref::slideOffset(hit.si, s.time, s.speed, s.slide);
  return std::fabs(xl - 0.02f) * s.width >= 1.0f && std::fabs(xl - 0.98f) * s.width >= 1.0f;
}

ref::Settings ModelSettings(float strips, float show, float slide, int width, int height) {
  ref::Settings s;
  s.strips = strips;
  s.tear = 0.0f;
  s.slide = slide;
  s.speed = 0.0f;
  s.show = show;
  s.time = 1.0f;
  s.width = static_cast<float>(width);
  s.height = static_cast<float>(height);
  return s;
}

// Alpha is exactly 1 where a shown strip covers the pixel (between its ends, highest strip
// winning) and exactly 0 elsewhere. "Show" 0 leaves strip 0 alone.
TEST(TornStrips, OpaqueInputIsOpaqueExactlyInsideTheStrips) {
  struct Case {
    float strips, show;
    int expectedStrips;  // strips the model sees drawn somewhere
  } const cases[] = {
      {1.0f, 1.0f, 1}, {10.0f, 1.0f, 10}, {4.4f, 1.0f, 4}, {4.5f, 1.0f, 5}, {4.0f, 0.0f, 1},
  };
  Rig rig;
  ASSERT_TRUE(rig.Ready());
  rig.Set(kPlain);
  const Pixels input = Gradient(kWidth, kHeight);
  for (const Case& c : cases) {
    SCOPED_TRACE("Strips " + std::to_string(c.strips) + ", Show " + std::to_string(c.show));
    rig.Set("Strips", c.strips);
    rig.Set("Show", c.show);
    rig.Frame(input);

    const ref::Settings s = ModelSettings(c.strips, c.show, 0.0f, kWidth, kHeight);
    const ref::EdgeTable table(c.strips, 0.0f);
    int checked = 0, mismatches = 0;
    bool drawnStrip[ref::kMaxStrips] = {};
    bool hiddenStrip = false;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const ref::Vec2 uv = PixelCentre(x, y, kWidth, kHeight);
        if (!Certain(table, s, uv)) continue;
        const ref::StripPixel p = ref::locate(table, s, uv);
        if (p.drawn && p.hit.si >= 0) drawnStrip[p.hit.si] = true;
        if (p.hit.si > 0 && !ref::stripVisible(p.hit.si, s.time, s.speed, s.show))
          hiddenStrip = true;
        const int alpha = rig.Out(x, y)[3];
        ++checked;
        if (alpha != (p.drawn ? 255 : 0) && ++mismatches <= 5)
          ADD_FAILURE() << "pixel " << x << ", " << y << ": alpha " << alpha << ", strip "
                        << p.hit.si << (p.drawn ? " drawn" : " not drawn");
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checked, kWidth * kHeight / 2);
    int strips = 0;
    for (bool drawn : drawnStrip) strips += drawn ? 1 : 0;
    EXPECT_EQ(strips, c.expectedStrips);
    if (c.show == 0.0f) {
      EXPECT_TRUE(hiddenStrip) << "the case must cover pixels of hidden strips";
    }
  }
}

// Translucent: red rises to the right, green upwards, and alpha rises to the right, so a
// strip's shift shows in its colour and in its coverage.
Pixels TranslucentGradient(int width, int height) {
  return MakeInput(width, height, [&](int x, int y) {
    return std::array<int, 4>{x * 255 / (width - 1), y * 255 / (height - 1), 96,
                              90 + x * 165 / (width - 1)};
  });
}

// Strips slide by sin( time x Speed + 2.3 si ) of their own amplitude, content, coverage and
// ends together, and every strip is drawn anew each 2 / Speed seconds, shown when its hash is
// at most "Show". The plug-in is a private copy whose `time` follows the host clock, so each
// case picks its time; every pixel the model is sure of is compared, colours and alpha.
TEST(TornStrips, StripsSlideAndFlickerWithTime) {
  struct Case {
    const char* name;
    float time, speed, slide, show, mono;
  } const cases[] = {
      {"frozen", 7.3f, 0.0f, 1.0f, 1.0f, 0.0f},
      {"sliding, grey", 3.1f, 0.7f, 1.0f, 1.0f, 1.0f},
      {"draw 10, half grey", 10.6f, 2.0f, 0.6f, 0.5f, 0.5f},
      {"draw 11", 11.4f, 2.0f, 0.6f, 0.5f, 0.0f},
      {"draw 13, grey", 13.2f, 2.0f, 0.6f, 0.5f, 1.0f},
  };
  constexpr float kStrips = 6.0f;
  kiv::test::Context();
  const auto plugin = kiv::test::LoadFreshCopy(KIV_PLUGIN_PATH);
  ASSERT_TRUE(plugin);
  Rig rig(kWidth, kHeight, 0, 0, *plugin);
  ASSERT_TRUE(rig.Ready());
  rig.Set(kPlain);
  rig.Set("Strips", kStrips);
  const Pixels input = TranslucentGradient(kWidth, kHeight);
  const ref::EdgeTable table(kStrips, 0.0f);
  auto sample = [&](ref::Vec2 uv) { return rig.Sample(uv); };
  auto fieldG = [](ref::Vec2) { return 1.0f; };  // "Full Frame"
  std::vector<std::vector<bool>> draws;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.Set({{"Speed", c.speed}, {"Slide", c.slide}, {"Show", c.show}, {"Mono", c.mono}});
    if (draws.empty()) setenv("FX_DEMO_CLOCK", "1", 1);  // looked up on the copy's first frame
    rig.Frame(input, c.time);
    unsetenv("FX_DEMO_CLOCK");

    ref::Settings s = ModelSettings(kStrips, c.show, c.slide, kWidth, kHeight);
    s.time = c.time;
    s.speed = c.speed;
    s.mono = c.mono;
    std::vector<bool> shown;
    for (int si = 0; si < kStrips; ++si) {
      ASSERT_GT(std::fabs(ref::flickerHash(si, s.time, s.speed) - c.show), 1e-3f)
          << "strip " << si << " is too close to the draw's threshold for this test";
      shown.push_back(ref::stripVisible(si, s.time, s.speed, c.show));
    }
    draws.push_back(shown);

    int checked = 0, mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const ref::Vec2 uv = PixelCentre(x, y, kWidth, kHeight);
        if (!Certain(table, s, uv)) continue;
        const ref::StripPixel p = ref::locate(table, s, uv);
        const ref::Rgba want = ref::predictPixel(table, s, uv, sample, fieldG);
        const float expected[4] = {want.r, want.g, want.b, want.a};
        // The paper grain of the rim hashes large arguments: colours there within 12 steps.
        const float colourTolerance = ref::rimFree(p, 0.0f) ? 2.0f : 12.0f;
        const auto got = rig.Out(x, y);
        ++checked;
        for (int k = 0; k < 4; ++k) {
          const float tolerance = k < 3 ? colourTolerance : 2.0f;
          if (std::fabs(got[k] - expected[k] * 255.0f) > tolerance && ++mismatches <= 5)
            ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << k << ": " << got[k]
                          << " expected " << expected[k] * 255.0f << " (strip " << p.hit.si
                          << (p.drawn ? ", drawn)" : ")");
        }
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checked, kWidth * kHeight / 2);
  }
  // The draws at "Show" 0.5 each show some strips and hide others, and differ in time.
  for (std::size_t i = 2; i < draws.size(); ++i) {
    EXPECT_NE(std::count(draws[i].begin(), draws[i].end(), true), 0) << cases[i].name;
    EXPECT_NE(std::count(draws[i].begin(), draws[i].end(), false), 0) << cases[i].name;
  }
  EXPECT_TRUE(draws[2] != draws[3] && draws[3] != draws[4]);
}

// "Mix" 0 hands the input back as it is, also when the picture sits inside a larger texture.
TEST(TornStrips, MixZeroReturnsTheInput) {
  Rig rig(kWidth, kHeight, kWidth + 32, kHeight + 8);
  ASSERT_TRUE(rig.Ready());
  rig.Set(kPlain);
  rig.Set({{"Mix", 0.0f}, {"Tear", 0.5f}, {"Slide", 0.5f}, {"Speed", 0.5f}, {"Background", 1.0f}});
  const Pixels input = MakeInput(kWidth, kHeight, [](int x, int y) {
    return std::array<int, 4>{(x * 7) % 256, (y * 11) % 256, (x * y) % 256, 40 + (x + 3 * y) % 216};
  });
  rig.Frame(input, 2.0, 0xFFFF00FFu);  // magenta padding shows reads outside the picture
  int mismatches = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const auto got = rig.Out(x, y), want = rig.In(x, y);
      for (int k = 0; k < 4; ++k)
        if (std::abs(got[k] - want[k]) > 1 && ++mismatches <= 5)
          ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << k << ": " << got[k]
                        << " expected " << want[k];
    }
  EXPECT_EQ(mismatches, 0);
}

// "Mix" 1: nothing but transparent black between the strips, relief or not.
TEST(TornStrips, MixOneIsTransparentBlackBetweenStrips) {
  Rig rig;
  ASSERT_TRUE(rig.Ready());
  rig.Set(kPlain);
  rig.Set("Strips", 3.0f);
  const Pixels input = MakeInput(kWidth, kHeight, [](int x, int y) {
    return std::array<int, 4>{200, (x * 3) % 256, (y * 5) % 256, 255};
  });
  const ref::Settings s = ModelSettings(3.0f, 1.0f, 0.0f, kWidth, kHeight);
  const ref::EdgeTable table(3.0f, 0.0f);
  for (float volume : {0.0f, 1.0f}) {
    SCOPED_TRACE("Volume_3D " + std::to_string(volume));
    rig.Set("Volume_3D", volume);
    rig.Frame(input);
    int checked = 0, mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const ref::Vec2 uv = PixelCentre(x, y, kWidth, kHeight);
        if (!Certain(table, s, uv) || ref::locate(table, s, uv).drawn) continue;
        const auto got = rig.Out(x, y);
        ++checked;
        if ((got[0] | got[1] | got[2] | got[3]) != 0 && ++mismatches <= 5)
          ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got[0] << " " << got[1] << " "
                        << got[2] << " " << got[3];
      }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(checked, kWidth * kHeight / 10);
  }
}

// A transparent input with "Background" 1: opaque black strips inside a paper-white rim.
TEST(TornStrips, TransparentInputWithBackgroundShowsBlackStripsWithPaperRim) {
  Rig rig;
  ASSERT_TRUE(rig.Ready());
  rig.Set(kPlain);
  rig.Set({{"Strips", 4.0f}, {"Background", 1.0f}});
  const Pixels input(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  rig.Frame(input);

  ref::Settings s = ModelSettings(4.0f, 1.0f, 0.0f, kWidth, kHeight);
  s.background = 1.0f;
  const ref::EdgeTable table(4.0f, 0.0f);
  auto sample = [&](ref::Vec2 uv) { return rig.Sample(uv); };
  auto fieldG = [](ref::Vec2) { return 0.0f; };
  int inside = 0, rim = 0, outside = 0, mismatches = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const ref::Vec2 uv = PixelCentre(x, y, kWidth, kHeight);
      if (!Certain(table, s, uv)) continue;
      const ref::StripPixel p = ref::locate(table, s, uv);
      const auto got = rig.Out(x, y);
      std::array<int, 4> want{0, 0, 0, 0};
      int colourTolerance = 0;
      if (p.drawn && ref::rimFree(p, 0.0f)) {
        want = {0, 0, 0, 255};
        ++inside;
      } else if (p.drawn) {
        // The paper grain hashes large arguments, where GPU and model part by an ulp: measured
        // up to 10 steps. Alpha stays exact ("Background" 1) and the rim stays grey.
        const ref::Rgba c = ref::predictPixel(table, s, uv, sample, fieldG);
        want = {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                static_cast<int>(std::lround(c.b * 255)), static_cast<int>(std::lround(c.a * 255))};
        colourTolerance = 12;
        EXPECT_TRUE(got[0] == got[1] && got[1] == got[2]) << "pixel " << x << ", " << y;
        if (std::fmin(p.ed, p.edx) <= 2.0f) {
          // Fully paper: grey 0.93 times a grain of 0.9 .. 1.
          EXPECT_GE(got[0], 0.93 * 0.9 * 255 - 2) << "pixel " << x << ", " << y;
          EXPECT_LE(got[0], 0.93 * 255 + 2) << "pixel " << x << ", " << y;
          ++rim;
        }
      } else {
        ++outside;
      }
      for (int k = 0; k < 4; ++k) {
        const int tolerance = k < 3 ? colourTolerance : 0;
        if (std::abs(got[k] - want[k]) > tolerance && ++mismatches <= 5)
          ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << k << ": " << got[k]
                        << " expected " << want[k];
      }
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(inside, 100);
  EXPECT_GT(rim, 100);
  EXPECT_GT(outside, 100);
}

// Whatever the parameters, the output is premultiplied: every channel at most alpha.
TEST(TornStrips, OutputStaysPremultipliedForAnyParameterValue) {
  const char* const names[] = {"Strips", "Tear",       "Slide",     "Speed", "Mono",
                               "Show",   "Background", "Volume_3D", "Mix"};
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f,
                          std::numeric_limits<float>::infinity()};
  constexpr int kW = 96, kH = 32;
  Rig rig(kW, kH);
  ASSERT_TRUE(rig.Ready());
  const Pixels input = MakeInput(kW, kH, [](int x, int y) {
    return std::array<int, 4>{(x * 37) % 256, (y * 53) % 256, 255 - (x * 5) % 256,
                              (x * 8 + y * 3) % 256};
  });
  auto check = [&](const std::string& what) {
    int bad = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const auto p = rig.Out(x, y);
        if ((p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) && ++bad <= 3)
          ADD_FAILURE() << what << ": pixel " << x << ", " << y << " = " << p[0] << " " << p[1]
                        << " " << p[2] << " " << p[3];
      }
  };
  rig.Frame(input, 3.7);
  check("defaults");
  for (const char* name : names) {
    const auto index = kiv::test::Plugin().FindParameter(name);
    ASSERT_TRUE(index.has_value()) << name;
    const float original = kiv::test::Plugin().Parameters()[*index].defaultValue;
    for (float value : values) {
      rig.Set(name, value);
      rig.Frame(input, 3.7);
      check(std::string(name) + " = " + std::to_string(value));
    }
    rig.Set(name, original);
  }
}

}  // namespace
