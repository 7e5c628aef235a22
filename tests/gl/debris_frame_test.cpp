// A whole debris frame out of the pipeline, with living pieces, against the CPU model of
// the render fed from what the frame itself left: the state and atlas halves the next
// frame reads, the debris picture, the debris clock and the frame step. A render that
// reads the other half, another clock or another step draws a different picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/debris_bench.h"
#include "support/debris_render_reference.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::test::DirectInstance;
using kiv::test::Pieces;
using Bytes = std::vector<std::uint8_t>;
using Piece = kiv::debrisref::Piece;

constexpr int kWidth = 256, kHeight = 144;
constexpr int kInputWidth = 128, kInputHeight = 72;
constexpr double kFps = 30.0;
// The frame compared is the first after this many with enough pieces alive and a few born
// in it.
constexpr int kFramesBefore = 6;
constexpr int kFramesAtMost = 60;
constexpr int kLivingAtLeast = 20;
constexpr int kBornAtLeast = 3;

// A soft-edged coloured disc crossing the picture at 0.4 picture widths per second, and
// bobbing, so that its outline moves fast enough to throw pieces.
Bytes MovingDisc(double t) {
  const float cx = 0.25f + 0.4f * static_cast<float>(t - 1.0);
  const float cy = 0.55f + 0.1f * static_cast<float>(std::sin(t * 9.0));
  return kiv::test::Picture(kInputWidth, kInputHeight, [&](int x, int y) {
    const float u = (x + 0.5f) / kInputWidth, v = (y + 0.5f) / kInputHeight;
    const float dx = (u - cx) * 16.0f / 9.0f, dy = v - cy;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Three quarters opaque, so that pieces behind the picture show through it.
    const float a = 0.75f * kiv::fieldref::clamp((0.25f - d) / 0.02f, 0.0f, 1.0f);
    return kiv::test::Pixel{0.5f + 0.5f * std::sin(25 * u), 0.3f + 0.6f * v,
                            0.5f + 0.5f * std::cos(17 * v), a};
  });
}

struct Case {
  const char* material;
  float option;
};

class DebrisFrame : public ::testing::TestWithParam<Case> {};

TEST_P(DebrisFrame, OutputIsTheRenderOfWhatTheFrameLeft) {
  kiv::test::Context();
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Material", GetParam().option);
  instance.Effect().Set("Debris", 1.0f);
  kiv::host::InputTexture input(kInputWidth, kInputHeight);
  const kiv::Debris& debris = instance.Effect().DebrisState();
  // Newborn pieces show the atlas tiles captured in their own frame: the frame compared has
  // some.
  Pieces pieces{};
  int frames = 0, living = 0, born = 0;
  while (frames < kFramesAtMost &&
         (frames < kFramesBefore || born < kBornAtLeast || living < kLivingAtLeast)) {
    const double t = 1.0 + frames / kFps;
    input.Upload(MovingDisc(t));
    ASSERT_EQ(instance.Frame(input, t), ffgl::kSuccess);
    ++frames;
    pieces = kiv::test::ReadState(debris.Targets());
    living = born = 0;
    for (const Piece& p : pieces) {
      living += p.life > 0 ? 1 : 0;
      born += p.spawned > 0.5f ? 1 : 0;
    }
  }
  ASSERT_EQ(debris.Clock().Frames(), static_cast<std::uint32_t>(frames));
  ASSERT_GE(born, kBornAtLeast) << "too few pieces born after frame " << kFramesBefore;
  ASSERT_GE(living, kLivingAtLeast) << "a busy frame";

  const Bytes atlasBytes = kiv::test::ReadBytes(debris.Targets().ReadAtlas());
  const Image atlas = kiv::test::BytesToImage(atlasBytes, kiv::kAtlasWidth, kiv::kAtlasHeight);
  const Image picture = kiv::test::ReadTarget(*debris.Picture());
  // The debris clock runs one frame step per debris frame: 1/60 s for the first frame, which
  // has no previous host time, then 1/30 s.
  const float dt = 1.0f / 30.0f;
  EXPECT_NEAR(debris.Clock().Time(), 1.0f / 60.0f + (frames - 1) * dt, 1e-4f);

  kiv::debrisref::RenderWorld world;
  world.picture = &picture;
  world.atlas = &atlas;
  world.pieces = &pieces;
  world.lastDt = dt;
  world.aspect = static_cast<float>(kWidth) / kHeight;
  world.ptime = debris.Clock().Time();
  world.m = &kiv::SelectDebrisMaterial(GetParam().option, instance.Effect().AutoMaterial());

  const Bytes out = instance.Output().ReadPixels();
  Image model(kWidth, kHeight);
  int off = 0, changed = 0;
  float worst = 0.0f;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgba e = kiv::debrisref::renderPixel(world, model.centre(x, y));
      const Rgba plain = kiv::fieldref::sampleLinear(picture, model.centre(x, y));
      const std::uint8_t* g = &out[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      const float d = std::max({std::fabs(g[0] / 255.0f - e.r), std::fabs(g[1] / 255.0f - e.g),
                                std::fabs(g[2] / 255.0f - e.b), std::fabs(g[3] / 255.0f - e.a)}) *
                      255.0f;
      worst = std::max(worst, d);
      off += d > 3.5f ? 1 : 0;
      changed += std::fabs(e.a - std::min(plain.a, 1.0f)) > 0.05f ? 1 : 0;
    }
  }
  EXPECT_GT(changed, 200) << "the pieces show";
  // Hard edges of the shapes may fall either side on a few pixels.
  EXPECT_LE(off, kWidth * kHeight / 400) << "pixels off the model; worst " << worst << " / 255";
}

// "Digital" blinks its pieces on the debris clock: a render on another clock shows others.
INSTANTIATE_TEST_SUITE_P(Materials, DebrisFrame,
                         ::testing::Values(Case{"Leaf Paper", 4.0f}, Case{"Digital", 11.0f}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.material == std::string("Digital")
                                                  ? "Digital"
                                                  : "LeafPaper");
                         });

}  // namespace
