// The echo ring, the state passes and the pre-pass, seen through test effects whose main
// pass draws what it received, and the torn-strip effect's pre-pass target read directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effects/zezo_sorvaneth.h"
#include "support/gl_test_env.h"
#include "support/sorvaneth_reference.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using kiv::host::PluginLibrary;

using Rgb = std::array<int, 3>;

std::vector<std::uint8_t> Solid(int width, int height, Rgb colour) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = static_cast<std::uint8_t>(colour[0]);
    pixels[i + 1] = static_cast<std::uint8_t>(colour[1]);
    pixels[i + 2] = static_cast<std::uint8_t>(colour[2]);
    pixels[i + 3] = 255;
  }
  return pixels;
}

// `colour` over the middle half of the picture in both directions, grey around it.
constexpr Rgb kFrame{90, 90, 90};
std::vector<std::uint8_t> Framed(int width, int height, Rgb colour) {
  std::vector<std::uint8_t> pixels = Solid(width, height, kFrame);
  for (int y = height / 4; y < height * 3 / 4; ++y)
    for (int x = width / 4; x < width * 3 / 4; ++x)
      for (int c = 0; c < 3; ++c)
        pixels[(static_cast<size_t>(y) * width + x) * 4 + c] = static_cast<std::uint8_t>(colour[c]);
  return pixels;
}

// One instance of a test effect drawing into its own output, frame by frame. Its input
// picture sits in the lower-left quarter of a texture padded with magenta, so a pass that
// ignores maxUV reads the padding.
class Rig {
 public:
  Rig(const PluginLibrary& library, int width, int height)
      : input_(width, height, 2 * width, 2 * height),
        output_(std::make_unique<HostFramebuffer>(width, height)) {
    std::string error;
    instance_ = PluginInstance::Create(library, width, height, &error);
    EXPECT_NE(instance_, nullptr) << error;
  }
  bool Ready() const { return instance_ != nullptr; }
  PluginInstance& Instance() { return *instance_; }

  // One frame at host time `t` with `colour` in the middle of the picture; keeps the
  // output for Band().
  void Frame(double t, Rgb colour) {
    input_.Upload(Framed(input_.Width(), input_.Height(), colour), 0xFFFF00FFu);
    instance_->SetTime(t);
    ASSERT_EQ(instance_->ProcessFrame(&input_, *output_), ffgl::kSuccess);
    pixels_ = output_->ReadPixels();
  }

  // A new host viewport (code 23) and an output of that size; the input stays.
  void Resize(int width, int height) {
    ASSERT_EQ(instance_->Resize(width, height), ffgl::kSuccess);
    output_ = std::make_unique<HostFramebuffer>(width, height);
  }

  // The pixel at the centre of band b (of eight across the picture), middle row.
  std::array<int, 4> Band(int b) const { return Pixel((2 * b + 1) * Width() / 16, Height() / 2); }
  std::array<int, 4> Pixel(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * Width() + x) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
  }
  int Width() const { return output_->Width(); }
  int Height() const { return output_->Height(); }

 private:
  InputTexture input_;
  std::unique_ptr<HostFramebuffer> output_;
  std::unique_ptr<PluginInstance> instance_;
  std::vector<std::uint8_t> pixels_;
};

int Byte(double v) { return static_cast<int>(std::lround(v * 255.0)); }

// Channel c of an 8-bit pixel against a value in 0..1, within one step of rounding.
#define EXPECT_CHANNEL(pixel, c, value) EXPECT_NEAR((pixel)[c], Byte(value), 1) << "channel " << (c)

void ExpectColour(const std::array<int, 4>& pixel, Rgb colour, const std::string& what) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], colour[c], 1) << what << " channel " << c;
}

PluginLibrary& EchoStateEffect() {
  static std::unique_ptr<PluginLibrary> library =
      kiv::test::LoadLibrary(kiv::test::TestPluginPath("echo_state"));
  if (!library) throw std::runtime_error("echo_state test effect did not load");
  return *library;
}

PluginLibrary& PreAutoEffect() {
  static std::unique_ptr<PluginLibrary> library =
      kiv::test::LoadLibrary(kiv::test::TestPluginPath("pre_auto"));
  if (!library) throw std::runtime_error("pre_auto test effect did not load");
  return *library;
}

constexpr Rgb kA{200, 40, 40}, kB{40, 200, 40}, kC{40, 40, 200}, kD{200, 200, 40}, kE{40, 200, 200};

// Quarter-second steps: exact in binary, and longer than the 0.1 s capture interval.
TEST(EchoRing, FreshFillThenThreeCapturesReadNewestFirst) {
  kiv::test::Context();
  Rig rig(EchoStateEffect(), 64, 16);
  ASSERT_TRUE(rig.Ready());

  rig.Frame(1.0, kA);  // first capture fills every slot
  for (int i = 0; i < 4; ++i)
    ExpectColour(rig.Band(i), kA, "after the fill, echoTex" + std::to_string(i));
  EXPECT_CHANNEL(rig.Band(4), 0, 0.0);
  EXPECT_CHANNEL(rig.Band(5), 0, 0.0);
  EXPECT_CHANNEL(rig.Band(5), 1, 4.0 / 8.0);  // echoCount

  rig.Frame(1.25, kB);  // slot 0
  rig.Frame(1.5, kC);   // slot 1
  rig.Frame(1.75, kD);  // slot 2; head 3
  const Rgb newestFirst[4] = {kD, kC, kB, kA};
  for (int i = 0; i < 4; ++i)
    ExpectColour(rig.Band(i), newestFirst[i], "echoTex" + std::to_string(i));
  EXPECT_CHANNEL(rig.Band(4), 0, 0.0);
  EXPECT_CHANNEL(rig.Band(4), 1, 0.25);
  EXPECT_CHANNEL(rig.Band(4), 2, 0.5);
  EXPECT_CHANNEL(rig.Band(5), 0, 0.75);
}

TEST(EchoRing, NoCaptureBeforeTheIntervalHasPassed) {
  kiv::test::Context();
  Rig rig(EchoStateEffect(), 64, 16);
  ASSERT_TRUE(rig.Ready());
  rig.Frame(1.0, kA);
  rig.Frame(1.0625, kB);  // 1/16 s < 0.1 s: nothing captured, ages keep growing
  for (int i = 0; i < 4; ++i) ExpectColour(rig.Band(i), kA, "echoTex" + std::to_string(i));
  EXPECT_CHANNEL(rig.Band(4), 0, 0.0625);
  rig.Frame(1.125, kC);  // 0.125 s since the fill: one capture, newest first
  ExpectColour(rig.Band(0), kC, "echoTex0");
  ExpectColour(rig.Band(1), kA, "echoTex1");
  EXPECT_CHANNEL(rig.Band(4), 0, 0.0);
  EXPECT_CHANNEL(rig.Band(4), 1, 0.125);
}

// Band 6: count / 32, last stateIter / 4, the state pass's stateDt * 15; band 7: the count
// the last pass read; band 5 blue: the main pass's stateDt * 15.
TEST(StatePasses, ThreePassesPerFrameEachReadingTheOneBefore) {
  kiv::test::Context();
  Rig rig(EchoStateEffect(), 64, 16);
  ASSERT_TRUE(rig.Ready());

  rig.Frame(1.0, kA);  // fresh: cleared, three passes
  EXPECT_CHANNEL(rig.Band(6), 0, 3.0 / 32.0);
  EXPECT_CHANNEL(rig.Band(6), 1, 2.0 / 4.0);
  EXPECT_CHANNEL(rig.Band(6), 2, 15.0 / 60.0);
  EXPECT_CHANNEL(rig.Band(7), 0, 2.0 / 32.0);
  EXPECT_CHANNEL(rig.Band(5), 2, 15.0 / 60.0);

  rig.Frame(1.03125, kA);  // 1/32 s step, inside the 1/240 .. 1/15 clamp
  EXPECT_CHANNEL(rig.Band(6), 0, 6.0 / 32.0);
  EXPECT_CHANNEL(rig.Band(7), 0, 5.0 / 32.0);
  EXPECT_CHANNEL(rig.Band(6), 2, 15.0 / 32.0);
  EXPECT_CHANNEL(rig.Band(5), 2, 15.0 / 32.0);

  rig.Frame(1.5, kA);  // long step clamped to 1/15 s
  EXPECT_CHANNEL(rig.Band(6), 0, 9.0 / 32.0);
  EXPECT_CHANNEL(rig.Band(6), 2, 1.0);
  EXPECT_CHANNEL(rig.Band(5), 2, 1.0);
}

// "Delay" sets the capture interval, but never below 0.02 s.
TEST(EchoRing, DelayParameterSetsTheCaptureInterval) {
  struct Case {
    float delay;
    double step;
    bool captures[4];  // in the frames after the fill
  } const cases[] = {
      {0.3f, 0.25, {false, true, false, true}},
      {0.01f, 1.0 / 64.0, {false, true, false, true}},  // at least 0.02 s apart
      {0.01f, 1.0 / 32.0, {true, true, true, true}},
  };
  kiv::test::Context();
  const Rgb colours[4] = {kB, kC, kD, kE};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Delay " << c.delay << ", frames " << c.step << " s apart");
    Rig rig(EchoStateEffect(), 64, 16);
    ASSERT_TRUE(rig.Ready());
    ASSERT_TRUE(rig.Instance().SetParameter("Delay", c.delay));
    rig.Frame(1.0, kA);
    Rgb newest = kA;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << i + 2);
      rig.Frame(1.0 + c.step * (i + 1), colours[i]);
      if (c.captures[i]) newest = colours[i];
      ExpectColour(rig.Band(0), newest, "echoTex0");
    }
  }
}

// Whenever the echo ring and the state start afresh, the ring holds the current picture in
// every slot, the state starts from zero and steps 1/60 s, whatever time has passed: after
// a jump of the host clock, and when a new viewport size makes the targets anew.
TEST(ExtraPasses, FreshStartRefillsTheEchoRingAndClearsTheState) {
  struct Case {
    const char* name;
    int width;     // viewport of the last frame
    double pause;  // host time before the last frame
  } const cases[] = {
      {"two-second jump", 64, 2.0},
      {"new viewport size", 48, 1.0 / 32.0},  // well inside the capture interval
  };
  kiv::test::Context();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(EchoStateEffect(), 64, 16);
    ASSERT_TRUE(rig.Ready());
    rig.Frame(1.0, kA);
    rig.Frame(1.25, kB);
    rig.Frame(1.5, kC);
    EXPECT_CHANNEL(rig.Band(6), 0, 9.0 / 32.0);

    if (c.width != rig.Width()) rig.Resize(c.width, 16);
    rig.Frame(1.5 + c.pause, kE);
    for (int i = 0; i < 4; ++i) ExpectColour(rig.Band(i), kE, "echoTex" + std::to_string(i));
    EXPECT_CHANNEL(rig.Band(4), 0, 0.0);
    EXPECT_CHANNEL(rig.Band(4), 1, 0.0);
    EXPECT_CHANNEL(rig.Band(4), 2, 0.0);
    EXPECT_CHANNEL(rig.Band(5), 0, 0.0);
    EXPECT_CHANNEL(rig.Band(6), 0, 3.0 / 32.0);  // started again from zero
    EXPECT_CHANNEL(rig.Band(6), 2, 15.0 / 60.0);
    EXPECT_CHANNEL(rig.Band(5), 2, 15.0 / 60.0);
  }
}

int Word(const std::array<int, 4>& pixel) { return pixel[0] * 256 + pixel[1]; }

// The pre-pass follows the render size: full size up to 720 lines, half size but never below
// 720 lines on taller outputs; it sees the render size as its resolution.
TEST(PrePass, AutomaticSizeFollowsTheRenderSize) {
  struct Case {
    int width, height;
    float renderScale;  // "Render_Scale" option index
    int preWidth, preHeight;
    int renderWidth, renderHeight;
  } const cases[] = {
      {64, 48, 1.0f, 64, 48, 64, 48},
      {960, 800, 1.0f, 864, 720, 960, 800},  // 800 lines: scale 0.9
      {960, 800, 3.0f, 480, 400, 480, 400},  // "50%": render size 480 x 400
  };
  kiv::test::Context();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " scale option " +
                 std::to_string(c.renderScale));
    Rig rig(PreAutoEffect(), c.width, c.height);
    ASSERT_TRUE(rig.Ready());
    ASSERT_TRUE(rig.Instance().SetParameter("Render_Scale", c.renderScale));
    rig.Frame(1.0, kA);
    EXPECT_EQ(Word(rig.Band(0)), c.preWidth);
    EXPECT_EQ(Word(rig.Band(1)), c.preHeight);
    EXPECT_CHANNEL(rig.Band(2), 0, 0.5);  // preTexel = 1 / size
    EXPECT_CHANNEL(rig.Band(2), 1, 0.5);
    EXPECT_EQ(Word(rig.Band(3)), c.renderWidth);
    EXPECT_EQ(Word(rig.Band(4)), c.renderHeight);
    // The pre-pass covers its whole target: the value at a pixel is the pixel's own uv.
    const int x = (2 * 5 + 1) * rig.Width() / 16;
    for (int y : {rig.Height() / 8, rig.Height() / 2, rig.Height() * 7 / 8}) {
      const auto pixel = rig.Pixel(x, y);
      EXPECT_NEAR(pixel[0], (x + 0.5) / rig.Width() * 255.0, 1.5) << "y " << y;
      EXPECT_NEAR(pixel[1], (y + 0.5) / rig.Height() * 255.0, 1.5) << "y " << y;
    }
  }
}

// ---- The torn-strip effect's pre-pass target, read straight from a framework object.

void SetParameter(FXBase& effect, std::string_view name, float value) {
  const auto& params = effect.Params();
  for (std::uint32_t i = 0; i < params.size(); ++i) {
    if (params[i]->GetName() == name) {
      effect.SetNumber(i, value);
      return;
    }
  }
  ADD_FAILURE() << "no parameter " << name;
}

// The table is 4096 x 20 full floats whatever the output, and holds every strip edge, its
// sample c taken at x = c / 4095.
TEST(PrePass, TornStripTableIs4096By20FullFloats) {
  struct Case {
    int width, height;
    float strips, tear;
  } const cases[] = {
      {64, 36, 4.0f, 0.0f},
      {40, 300, 10.0f, 0.0f},
      {96, 54, 4.5f, 0.0f},
      {64, 36, 10.0f, 1.0f},
  };
  kiv::test::Context();
  // One instance for every case: its programs are compiled once.
  ZEZO_Sorvaneth effect;
  ASSERT_EQ(effect.GlSetUp(ffgl::Viewport{0, 0, 64, 36}), ffgl::kSuccess);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", Strips " +
                 std::to_string(c.strips));
    effect.ViewportChanged(ffgl::Viewport{0, 0, static_cast<std::uint32_t>(c.width),
                                          static_cast<std::uint32_t>(c.height)});
    SetParameter(effect, "Strips", c.strips);
    SetParameter(effect, "Tear", c.tear);

    InputTexture input(c.width, c.height);
    input.Upload(Solid(c.width, c.height, kA));
    HostFramebuffer output(c.width, c.height);
    ffgl::TextureRecord texture{
        static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height),
        static_cast<std::uint32_t>(c.width), static_cast<std::uint32_t>(c.height), input.Handle()};
    ffgl::TextureRecord* textures[1] = {&texture};
    const ffgl::FrameRecord frame{1, textures, output.Framebuffer()};
    effect.SetHostTime(1.0);
    glBindFramebuffer(GL_FRAMEBUFFER, output.Framebuffer());
    glViewport(0, 0, c.width, c.height);
    EXPECT_EQ(effect.HostFrame(frame), ffgl::kSuccess);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const kiv::RenderTarget& pre = effect.PreTarget();
    ASSERT_TRUE(pre.Exists());
    GLint width = 0, height = 0, format = 0;
    glBindTexture(GL_TEXTURE_2D, pre.Texture());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 4096);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(format, GL_RGBA32F);
    std::vector<float> texels(static_cast<size_t>(4096) * 20 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    const kiv::sorvanethref::EdgeTable table(c.strips, c.tear);
    if (c.tear == 0.0f) {
      // With straight edges every row is one height. The GPU's hash of 3.7 i may differ
      // from the model's by an ulp, which moves a row by up to 2e-4; the other rows match to
      // float rounding, which half floats could not store.
      int exactRows = 0;
      for (int r = 0; r < 20; ++r) {
        float rowError = 0.0f;
        bool channelsAgree = true;
        for (int col = 0; col < 4096; ++col) {
          const float* t = &texels[(static_cast<size_t>(r) * 4096 + col) * 4];
          rowError = std::fmax(rowError, std::fabs(t[0] - table.texel(col, r)));
          channelsAgree = channelsAgree && t[1] == t[0] && t[2] == t[0] && t[3] == t[0];
        }
        EXPECT_TRUE(channelsAgree) << "row " << r;
        EXPECT_LT(rowError, 2e-4f) << "row " << r;
        if (rowError < 1e-6f) ++exactRows;
      }
      EXPECT_GE(exactRows, 8);
      continue;
    }
    // Ragged edges: the wobble's noise hashes large arguments, where one ulp between GPU and
    // model moves a few samples by up to 0.009; measured on llvmpipe, the median difference
    // is 8e-6 and the 99th percentile 7e-5. The wobble itself reaches 0.0175 at "Tear" 1. A
    // wobble of the wrong size or shape moves the median by 5e-3 or more, one sampled at
    // x = c / 4096 by 4e-5.
    std::vector<float> errors;
    float largestWobble = 0.0f;
    for (int r = 0; r < 20; ++r) {
      const float straight = kiv::sorvanethref::bnd(static_cast<float>(r), 20.0f, 0.0f, 0.0f);
      for (int col = 0; col < 4096; ++col) {
        const float got = texels[(static_cast<size_t>(r) * 4096 + col) * 4];
        errors.push_back(std::fabs(got - table.texel(col, r)));
        largestWobble = std::fmax(largestWobble, std::fabs(got - straight));
      }
    }
    std::sort(errors.begin(), errors.end());
    EXPECT_LT(errors[errors.size() / 2], 2e-5f) << "median difference from the formula";
    EXPECT_LT(errors[errors.size() * 99 / 100], 1.5e-4f) << "99th percentile";
    EXPECT_GT(largestWobble, 0.01f) << "the edges are ragged";
    EXPECT_LT(largestWobble, 0.0175f + 1e-4f) << "by at most 0.0175 x Tear";
  }
  effect.GlTearDown();
}

}  // namespace
