// The input stabilisation lands exactly on the input's 8-bit values: a fade closes its
// last one-step gap instead of stopping one step short, and a steady picture comes out
// unchanged from the very first frame, faint colour included.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/pipeline_harness.h"

namespace {

using kiv::test::DirectInstance;

constexpr int kWidth = 240, kHeight = 16;
constexpr int kBands = 8;
constexpr double kFrameStep = 1.0 / 60.0;

struct Rgba8 {
  std::uint8_t r, g, b, a;
};

// A picture of eight vertical bands, each one premultiplied RGBA8 value.
std::vector<std::uint8_t> Bands(const Rgba8 (&bands)[kBands]) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgba8& v = bands[x * kBands / kWidth];
      std::uint8_t* out = &bytes[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      out[0] = v.r;
      out[1] = v.g;
      out[2] = v.b;
      out[3] = v.a;
    }
  }
  return bytes;
}

// The stabilised input of the last frame, as the bytes the RGBA8 pair holds.
std::vector<std::uint8_t> StoredBytes(const FXBase& fx) {
  const kiv::RenderTarget& target = kiv::test::ReadHalf(fx.StabInputTargets());
  EXPECT_EQ(target.Width(), kWidth);
  EXPECT_EQ(target.Height(), kHeight);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kWidth) * kHeight * 4);
  glBindTexture(GL_TEXTURE_2D, target.Texture());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return bytes;
}

// The first texel whose bytes differ, described, or an empty text.
std::string FirstDifference(const std::vector<std::uint8_t>& actual,
                            const std::vector<std::uint8_t>& expected) {
  for (std::size_t i = 0; i < actual.size(); i += 4) {
    for (std::size_t c = 0; c < 4; ++c) {
      if (actual[i + c] == expected[i + c]) continue;
      const std::size_t texel = i / 4;
      return testing::PrintToString(testing::Message()
                                    << "band " << (texel % kWidth) * kBands / kWidth << ": ("
                                    << +actual[i] << ", " << +actual[i + 1] << ", "
                                    << +actual[i + 2] << ", " << +actual[i + 3] << ") instead of ("
                                    << +expected[i] << ", " << +expected[i + 1] << ", "
                                    << +expected[i + 2] << ", " << +expected[i + 3] << ")");
    }
  }
  return "";
}

// Steady faint and ordinary colours, among them the (3, 3, 3, 3) of a key's last trace.
constexpr Rgba8 kSteady[kBands] = {{3, 3, 3, 3},   {1, 2, 3, 5},      {0, 0, 0, 0},
                                   {5, 0, 2, 5},   {10, 20, 5, 20},   {40, 80, 120, 200},
                                   {1, 0, 0, 255}, {255, 128, 0, 255}};

TEST(FieldsStabilisationLanding, SteadyPictureComesOutUnchangedFromTheFirstFrame) {
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Edge_Smooth", 0.8f);
  kiv::host::InputTexture input(kWidth, kHeight);
  const std::vector<std::uint8_t> picture = Bands(kSteady);
  input.Upload(picture);
  double t = 3.0;
  // Frames 1 and 2 warm up (the input passes as it is); from frame 3 on the history is
  // the same picture, so blending and filling in must reproduce it.
  for (int frame = 1; frame <= 5; ++frame, t += kFrameStep) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    ASSERT_EQ(instance.Frame(input, t), ffgl::kSuccess);
    EXPECT_EQ(FirstDifference(StoredBytes(instance.Effect()), picture), "");
  }
}

struct Fade {
  Rgba8 from, to;
};

// Opaque-coloured and faint fades in both directions; each must end on its target byte.
constexpr Fade kFades[kBands] = {
    {{200, 100, 0, 200}, {225, 113, 0, 225}},  // the fade that used to stop at 224
    {{225, 225, 225, 225}, {200, 200, 200, 200}}, {{0, 0, 0, 0}, {30, 60, 90, 120}},
    {{128, 0, 128, 128}, {129, 0, 129, 129}},  // a gap of one step from the start
    {{129, 0, 0, 129}, {128, 0, 0, 128}},         {{90, 90, 90, 90}, {0, 0, 0, 0}},
    {{255, 255, 255, 255}, {250, 250, 250, 250}}, {{60, 30, 10, 60}, {64, 32, 11, 64}},
};

TEST(FieldsStabilisationLanding, FadesLandExactlyOnTheInput) {
  Rgba8 from[kBands], to[kBands];
  for (int i = 0; i < kBands; ++i) {
    from[i] = kFades[i].from;
    to[i] = kFades[i].to;
  }
  const std::vector<std::uint8_t> before = Bands(from), after = Bands(to);

  struct Rate {
    const char* name;
    float edgeSmooth;
    double step;
  };
  // The slowest blend the parameter allows, at two frame rates.
  for (const Rate& rate : {Rate{"Edge_Smooth 1 at 60 fps", 1.0f, 1.0 / 60.0},
                           Rate{"Edge_Smooth 0.8 at 30 fps", 0.8f, 1.0 / 30.0}}) {
    SCOPED_TRACE(rate.name);
    DirectInstance instance(kWidth, kHeight);
    ASSERT_TRUE(instance.Ready());
    instance.Effect().Set("Edge_Smooth", rate.edgeSmooth);
    kiv::host::InputTexture input(kWidth, kHeight);
    double t = 7.0;
    input.Upload(before);
    for (int i = 0; i < 3; ++i, t += rate.step) ASSERT_EQ(instance.Frame(input, t), ffgl::kSuccess);
    input.Upload(after);
    // amin is 0.1 per frame at the slowest: 200 -> 225 closes to within one step in
    // about 30 frames, and the step rule closes the rest at one step a frame.
    for (int i = 0; i < 60; ++i, t += rate.step) {
      ASSERT_EQ(instance.Frame(input, t), ffgl::kSuccess);
    }
    EXPECT_EQ(FirstDifference(StoredBytes(instance.Effect()), after), "");
  }
}

}  // namespace
