// The debris render: the effect's picture scaled to the output, pieces in front of and
// behind it, the floor shadow, the glow, and each material's shape model, against the CPU
// model of the render (support/debris_render_reference.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/debris_bench.h"
#include "support/debris_render_reference.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::fieldref::Vec2;
using kiv::test::DebrisBench;
using kiv::test::kMaterialNames;
using kiv::test::LivePiece;
using kiv::test::Pieces;
using Bytes = std::vector<std::uint8_t>;
using Piece = kiv::debrisref::Piece;

constexpr float kAspect = 16.0f / 9.0f;
constexpr int kPictureWidth = 64, kPictureHeight = 36;
constexpr int kOutWidth = 128, kOutHeight = 72;

struct Scene {
  Bytes picture;
  Bytes atlas = kiv::test::PatternAtlas();
  Pieces pieces{};
  int material = kiv::test::kFragment;
  float ptime = 12.3f;
  float lastDt = 1.0f / 60.0f;
};

struct Rendered {
  Bytes gpu;
  Image cpu;
};

Rendered RenderBoth(DebrisBench& bench, const Scene& s, int width = kOutWidth,
                    int height = kOutHeight) {
  const kiv::test::ByteTexture picture(kPictureWidth, kPictureHeight, s.picture);
  const kiv::test::ByteTexture atlas(kiv::kAtlasWidth, kiv::kAtlasHeight, s.atlas);
  kiv::host::HostFramebuffer output(width, height);
  output.Clear(0.3f, 0.6f, 0.9f, 1.0f);
  kiv::RenderInputs in;
  in.picture = picture.Texture();
  in.atlas = atlas.Texture();
  in.lastDt = s.lastDt;
  in.aspect = kAspect;
  in.ptime = s.ptime;
  in.material = &kiv::DebrisMaterials()[s.material];
  bench.Render(s.pieces, in, output);
  Rendered r;
  r.gpu = output.ReadPixels();

  const Image pictureImage = kiv::test::BytesToImage(s.picture, kPictureWidth, kPictureHeight);
  const Image atlasImage = kiv::test::BytesToImage(s.atlas, kiv::kAtlasWidth, kiv::kAtlasHeight);
  kiv::debrisref::RenderWorld world;
  world.picture = &pictureImage;
  world.atlas = &atlasImage;
  world.pieces = &s.pieces;
  world.lastDt = s.lastDt;
  world.aspect = kAspect;
  world.ptime = s.ptime;
  world.m = in.material;
  r.cpu = Image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      r.cpu.at(x, y) = kiv::debrisref::renderPixel(world, r.cpu.centre(x, y));
    }
  }
  return r;
}

Rgba At(const Bytes& bytes, int width, int x, int y) {
  const std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

struct Agreement {
  int off = 0;
  int invalid = 0;  // colour above alpha
  float worst = 0;
};

// Pixels more than `tolerance` (in 1/255) from the model in any channel.
Agreement Compare(const Rendered& r, int width, int height, int tolerance) {
  Agreement a;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba g = At(r.gpu, width, x, y);
      const Rgba e = r.cpu.at(x, y);
      const float d = std::max({std::fabs(g.r - e.r), std::fabs(g.g - e.g), std::fabs(g.b - e.b),
                                std::fabs(g.a - e.a)}) *
                      255.0f;
      a.worst = std::max(a.worst, d);
      if (d > tolerance + 0.5f) ++a.off;
      if (g.r > g.a || g.g > g.a || g.b > g.a) ++a.invalid;
    }
  }
  return a;
}

Bytes FlatPicture(kiv::test::Pixel p) {
  return kiv::test::Picture(kPictureWidth, kPictureHeight, [&](int, int) { return p; });
}

// A picture with detail, partly transparent so that pieces behind it show.
Bytes DetailPicture() {
  return kiv::test::Picture(kPictureWidth, kPictureHeight, [](int x, int y) {
    const float u = (x + 0.5f) / kPictureWidth, v = (y + 0.5f) / kPictureHeight;
    const float a = u < 0.45f ? 1.0f : (u < 0.75f ? 0.5f : 0.0f);
    return kiv::test::Pixel{0.8f * v, 0.5f, 0.3f + 0.5f * u, a};
  });
}

TEST(DebrisRender, WithoutLivingPiecesThePictureIsScaledAndMadeValid) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  Scene s;
  // Colour above alpha in part of the picture (the effect's output is not trusted).
  s.picture = kiv::test::Picture(kPictureWidth, kPictureHeight, [](int x, int y) {
    const float u = (x + 0.5f) / kPictureWidth, v = (y + 0.5f) / kPictureHeight;
    return kiv::test::Pixel{u, v, 0.5f, 0.2f + 0.8f * u};
  });
  for (std::size_t i = 0; i < s.picture.size(); i += 16) s.picture[i] = 255;  // r over a
  // Dead pieces with stored values, one of them on the floor: no piece, no shadow.
  for (int i = 0; i < kiv::kDebrisPieces; ++i) {
    s.pieces[i] = LivePiece({0.01f * i, 0.04f}, 0.03f, 0.0f);
    s.pieces[i].life = 0.0f;
  }
  const Rendered r = RenderBoth(bench, s, 96, 54);
  const Agreement a = Compare(r, 96, 54, 1);
  EXPECT_EQ(a.off, 0) << "worst " << a.worst << " / 255";
  EXPECT_EQ(a.invalid, 0);
  // The model is the picture itself, clamped: check it says so.
  const Image picture = kiv::test::BytesToImage(s.picture, kPictureWidth, kPictureHeight);
  for (int y = 0; y < 54; y += 7) {
    for (int x = 0; x < 96; x += 5) {
      const Rgba f = kiv::fieldref::sampleLinear(picture, r.cpu.centre(x, y));
      const Rgba o = r.cpu.at(x, y);
      ASSERT_FLOAT_EQ(o.a, f.a);
      ASSERT_FLOAT_EQ(o.r, std::min(f.r, f.a));
      ASSERT_FLOAT_EQ(o.g, std::min(f.g, f.a));
    }
  }
}

TEST(DebrisRender, PiecesFlyingAtTheCameraPassInFrontOthersHideBehindThePicture) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  Scene s;
  s.material = kiv::test::kSandDust;
  s.picture = FlatPicture({0.2f, 0.2f, 0.2f, 1.0f});
  s.pieces[3] = LivePiece({0.3f, 0.5f}, 0.1f, -0.3f);   // in front
  s.pieces[4] = LivePiece({0.7f, 0.5f}, 0.1f, 0.0f);    // behind
  s.pieces[5] = LivePiece({0.5f, 0.8f}, 0.1f, -0.04f);  // just not in front
  const Rendered r = RenderBoth(bench, s);
  const Agreement a = Compare(r, kOutWidth, kOutHeight, 2);
  EXPECT_LE(a.off, 0) << "worst " << a.worst << " / 255";
  // Where a piece behind lies the output is the opaque picture.
  for (Vec2 at : {Vec2{0.7f, 0.5f}, Vec2{0.5f, 0.8f}}) {
    const Rgba o = At(r.gpu, kOutWidth, static_cast<int>(at.x * kOutWidth),
                      static_cast<int>(at.y * kOutHeight));
    EXPECT_NEAR(o.r, 51 / 255.0f, 1.5f / 255) << at.x;
    EXPECT_EQ(o.a, 1.0f);
  }
  // The piece in front covers it: its own lit colour, not the grey.
  const int x = static_cast<int>(0.3f * kOutWidth), y = static_cast<int>(0.5f * kOutHeight);
  const Rgba o = At(r.gpu, kOutWidth, x, y);
  EXPECT_GT(std::fabs(o.b - 51 / 255.0f), 0.1f);
  EXPECT_NEAR(o.b, r.cpu.at(x, y).b, 2.5f / 255);
}

TEST(DebrisRender, FloorShadowOverTransparentOutputIsBlackAtMostHalf) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  Scene s;
  s.material = kiv::test::kSandDust;
  s.picture = FlatPicture({0.0f, 0.0f, 0.0f, 0.0f});
  s.pieces[7] = LivePiece({0.5f, 0.06f}, 0.01f, 0.0f);   // just above the floor
  s.pieces[8] = LivePiece({0.2f, 0.032f}, 0.02f, 0.0f);  // lying on it
  s.pieces[9] = LivePiece({0.8f, 0.3f}, 0.02f, 0.0f);    // too high for a shadow
  const Rendered r = RenderBoth(bench, s);
  const Agreement a = Compare(r, kOutWidth, kOutHeight, 2);
  EXPECT_EQ(a.off, 0) << "worst " << a.worst << " / 255";
  // The contact shadow straight from its formula, at the floor line under piece 7, out of
  // the piece's reach: exp(-|sp|^2 / (2 size^2)) exp(-12 height) x 0.5.
  const float u = 0.5f, v = (1 + 0.5f) / kOutHeight;  // second row: uv.y 0.0208
  const float sp = (v - 0.03f) * 5.0f;
  const float shadow = std::exp(-sp * sp / (2 * 0.01f * 0.01f)) * std::exp(-0.03f * 12) * 0.5f;
  const Rgba o = At(r.gpu, kOutWidth, static_cast<int>(u * kOutWidth), 1);
  EXPECT_EQ(o.r + o.g + o.b, 0.0f) << "black";
  EXPECT_NEAR(o.a, shadow, 1.0f / 255);
  // Nothing above 0.5 anywhere in the floor strip, and no shadow under piece 9.
  for (int y = 0; y < kOutHeight * 8 / 100; ++y) {
    for (int x = 0; x < kOutWidth; ++x) {
      const Rgba p = At(r.gpu, kOutWidth, x, y);
      if (p.r + p.g + p.b == 0.0f) {
        EXPECT_LE(p.a, 0.5f + 0.5f / 255);
      }
    }
    EXPECT_EQ(At(r.gpu, kOutWidth, static_cast<int>(0.8f * kOutWidth), y).a, 0.0f);
  }
}

TEST(DebrisRender, StrongGlowNeverTakesColourAboveAlpha) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  for (int material : {kiv::test::kLight, kiv::test::kSparks, kiv::test::kGasFire}) {
    SCOPED_TRACE(kMaterialNames[material]);
    Scene s;
    s.material = material;
    s.picture = DetailPicture();
    // Thirty pieces on one spot behind the picture, thirty in front of it.
    for (int i = 0; i < 60; ++i) {
      s.pieces[i] = LivePiece({i < 30 ? 0.6f : 0.3f, 0.5f}, 0.03f, i < 30 ? 0.0f : -0.4f);
      s.pieces[i].vel = {0.3f, 0.1f};
    }
    const Rendered r = RenderBoth(bench, s);
    const Agreement a = Compare(r, kOutWidth, kOutHeight, 3);
    EXPECT_EQ(a.invalid, 0);
    EXPECT_LE(a.off, kOutWidth * kOutHeight / 200) << "worst " << a.worst << " / 255";
    // The glow saturates where the pieces are.
    const Rgba centre = At(r.gpu, kOutWidth, static_cast<int>(0.3f * kOutWidth), kOutHeight / 2);
    EXPECT_EQ(centre.a, 1.0f);
  }
}

// Within one layer a piece of higher index lies over those of lower index: where two opaque
// grains overlap, the output is the higher one's colour, whichever of the two it is.
TEST(DebrisRender, AHigherPieceLiesOverALowerOneInItsLayer) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  struct Layer {
    const char* name;
    float z;
  };
  // Just in front: depth haze leaves the pieces 99 % opaque there, not 100 %.
  for (const Layer layer : {Layer{"behind", 0.0f}, Layer{"in front", -0.06f}}) {
    SCOPED_TRACE(layer.name);
    // Two indices of one 32-piece word, either way round, and two of different words.
    for (const auto& order : {std::array<int, 2>{10, 25}, std::array<int, 2>{25, 10},
                              std::array<int, 2>{40, 25}}) {
      // order[0] on the left, order[1] on the right; they overlap in the middle, where
      // both are fully opaque (the grain's edge starts at 0.7 of its size).
      Scene s;
      s.material = kiv::test::kSandDust;
      s.picture = FlatPicture({0.0f, 0.0f, 0.0f, 0.0f});
      s.pieces[order[0]] = LivePiece({0.46f, 0.5f}, 0.12f, layer.z);
      s.pieces[order[1]] = LivePiece({0.54f, 0.5f}, 0.12f, layer.z);
      s.pieces[order[0]].sd = 5.0f;
      s.pieces[order[1]].sd = 61.0f;
      const Rendered both = RenderBoth(bench, s);
      const Agreement a = Compare(both, kOutWidth, kOutHeight, 2);
      EXPECT_EQ(a.off, 0) << "worst " << a.worst << " / 255";

      const int higher = std::max(order[0], order[1]), lower = std::min(order[0], order[1]);
      Scene alone = s;
      alone.pieces[lower] = Piece{};
      const Rendered onlyHigher = RenderBoth(bench, alone);
      alone = s;
      alone.pieces[higher] = Piece{};
      const Rendered onlyLower = RenderBoth(bench, alone);
      const int x = kOutWidth / 2, y = kOutHeight / 2;
      const Rgba o = At(both.gpu, kOutWidth, x, y);
      const Rgba h = At(onlyHigher.gpu, kOutWidth, x, y);
      const Rgba l = At(onlyLower.gpu, kOutWidth, x, y);
      EXPECT_EQ(o.a, 1.0f);
      EXPECT_NEAR(o.r, h.r, 1.0f / 255);
      EXPECT_NEAR(o.g, h.g, 1.0f / 255);
      EXPECT_NEAR(o.b, h.b, 1.0f / 255);
      EXPECT_GT(std::max({std::fabs(h.r - l.r), std::fabs(h.g - l.g), std::fabs(h.b - l.b)}),
                0.05f)
          << "the two grains differ in colour";
    }
  }
}

// Every material's shape, lighting and motion on a handful of pieces in different phases
// of their life, against the model of the render.
TEST(DebrisRender, EveryMaterialDrawsItsShapeModel) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  for (int material = 0; material < 10; ++material) {
    SCOPED_TRACE(kMaterialNames[material]);
    const kiv::DebrisMaterial& m = kiv::DebrisMaterials()[material];
    Scene s;
    s.material = material;
    s.picture = DetailPicture();
    // Large enough to show its shape on 128 x 72.
    const float size = std::max(m.mSizeMax * 2.5f, 0.04f);
    struct Phase {
      Vec2 pos, vel;
      float z, life, ang, tilt, sd;
    };
    const Phase phases[] = {
        {{0.15f, 0.6f}, {0.0f, 0.0f}, 0.0f, 0.95f, 0.0f, 0.0f, 3.1f},     // still, new
        {{0.35f, 0.4f}, {0.4f, -0.3f}, -0.3f, 0.7f, 0.6f, 0.5f, 41.7f},   // flying at us
        {{0.55f, 0.65f}, {-0.2f, 0.5f}, 0.5f, 0.4f, 2.0f, 2.6f, 77.2f},   // far, fading
        {{0.8f, 0.45f}, {1.2f, 0.0f}, 0.0f, 0.15f, -1.0f, 1.2f, 8.8f},    // fast, melting
        {{0.65f, 0.08f}, {0.1f, 0.0f}, -0.1f, 0.8f, 0.3f, -0.4f, 60.0f},  // near the floor
    };
    int i = 0;
    for (const Phase& ph : phases) {
      Piece& p = s.pieces[i * 19 + 2];  // spread over the atlas
      p = LivePiece(ph.pos, size, ph.z);
      p.vel = ph.vel;
      p.life = ph.life;
      p.ang = ph.ang;
      p.tilt = ph.tilt;
      p.sd = ph.sd;
      ++i;
    }
    const Rendered r = RenderBoth(bench, s);
    const Agreement a = Compare(r, kOutWidth, kOutHeight, 3);
    EXPECT_EQ(a.invalid, 0);
    // Hard edges (leaf tips, pixels, grid snapping) may fall either side on a few pixels.
    EXPECT_LE(a.off, 12) << "pixels off the model; worst " << a.worst << " / 255";
    // And the pieces are there: the output differs from the bare picture somewhere.
    Scene bare = s;
    bare.pieces = Pieces{};
    const Rendered plain = RenderBoth(bench, bare);
    int changed = 0;
    for (std::size_t k = 0; k < r.gpu.size(); ++k) {
      changed += std::abs(r.gpu[k] - plain.gpu[k]) > 8 ? 1 : 0;
    }
    EXPECT_GT(changed, 100);
  }
}

}  // namespace
