// The debris render visits only the pieces its screen tile lists. Leaving a piece out must
// never change a pixel: every frame here is drawn by the plug-in's render and by the
// first render, which visits all 96 pieces at every pixel, and the two must agree bit for
// bit, on float framebuffers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/debris_bench.h"

namespace {

using kiv::fieldref::Vec2;
using kiv::test::DebrisBench;
using kiv::test::kMaterialNames;
using kiv::test::LivePiece;
using kiv::test::Pieces;
using Bytes = std::vector<std::uint8_t>;
using Piece = kiv::debrisref::Piece;

// A picture with detail and every kind of alpha, so that pieces behind it show in parts
// and the faintest floor shadow shows where it is transparent.
Bytes BusyPicture(int width, int height) {
  return kiv::test::Picture(width, height, [&](int x, int y) {
    const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
    const float band = std::fmod(u * 3.0f + v, 1.0f);
    const float a = band < 0.4f ? 1.0f : band < 0.7f ? 0.0f : 0.5f * u;
    return kiv::test::Pixel{0.9f * v, 0.5f + 0.4f * std::sin(u * 20.0f), 0.3f + 0.6f * u, a};
  });
}

// Every piece alive, in every situation the render treats apart: in front of the picture
// (z < -0.05) and behind it, far, on the floor casting shadows, just born, melting at the
// end of life, fast and still, turned and tilted; a few dead ones among them.
Pieces BusyPieces(const kiv::DebrisMaterial& m, unsigned seed) {
  std::mt19937 random(seed);
  const auto uniform = [&](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(random() % 100000) / 100000.0f;
  };
  Pieces pieces{};
  for (int i = 0; i < kiv::kDebrisPieces; ++i) {
    Piece& p = pieces[i];
    p.pos = {uniform(-0.1f, 1.1f), uniform(-0.1f, 1.2f)};
    if (i % 5 == 0) p.pos.y = uniform(0.03f, 0.12f);  // on or near the floor
    p.vel = {uniform(-1.5f, 1.5f), uniform(-1.5f, 1.0f)};
    if (i % 7 == 0) p.vel = {0.0f, 0.0f};
    p.life = uniform(0.01f, 1.0f);
    if (i % 11 == 0) p.life = 1.0f;  // newborn
    if (i % 13 == 0) p.life = 0.0f;  // dead
    p.grav = uniform(-1.0f, 5.0f);
    p.ang = uniform(-3.0f, 3.0f);
    p.tilt = uniform(-3.0f, 3.0f);
    p.size = uniform(0.5f, 3.0f) * m.mSizeMax;
    p.sd = uniform(0.0f, 97.0f);
    p.spawned = p.life == 1.0f ? 1.0f : 0.0f;
    p.lifeS = uniform(0.6f, 1.4f);
    p.z = i % 3 == 0 ? uniform(-1.1f, -0.06f) : uniform(-0.05f, 3.0f);
  }
  return pieces;
}

struct Frame {
  std::string name;
  int material = kiv::test::kLeafPaper;
  int width = 331, height = 187;              // output
  int pictureWidth = 331, pictureHeight = 187;  // the effect's picture (render size)
  std::array<int, 4> viewport = {0, 0, 0, 0};   // within the output; 0 x 0: all of it
  Pieces pieces{};
  bool colourOverAlpha = false;  // red above alpha in every fourth texel of the picture
};

// Draws the frame both ways into float framebuffers, so that a difference too small for
// 8 bits still shows; the number of channels whose bits differ.
int BitsDiffering(DebrisBench& bench, const Frame& f) {
  Bytes pictureBytes = BusyPicture(f.pictureWidth, f.pictureHeight);
  if (f.colourOverAlpha) {
    for (std::size_t i = 0; i < pictureBytes.size(); i += 16) pictureBytes[i] = 255;
  }
  const kiv::test::ByteTexture picture(f.pictureWidth, f.pictureHeight, pictureBytes);
  const kiv::test::ByteTexture atlas(kiv::kAtlasWidth, kiv::kAtlasHeight,
                                    kiv::test::PatternAtlas());
  kiv::RenderInputs in;
  in.picture = picture.Texture();
  in.atlas = atlas.Texture();
  in.lastDt = 1.0f / 30.0f;
  in.aspect = static_cast<float>(f.pictureWidth) / static_cast<float>(f.pictureHeight);
  in.ptime = 7.45f;
  in.material = &kiv::DebrisMaterials()[f.material];
  const std::array<int, 4>* viewport = f.viewport[2] > 0 ? &f.viewport : nullptr;

  kiv::host::HostFramebuffer tiled(f.width, f.height, GL_RGBA32F);
  tiled.Clear(0.3f, 0.6f, 0.9f, 1.0f);
  bench.Render(f.pieces, in, tiled, viewport);
  kiv::host::HostFramebuffer full(f.width, f.height, GL_RGBA32F);
  full.Clear(0.3f, 0.6f, 0.9f, 1.0f);
  bench.RenderFullLoop(f.pieces, in, full, viewport);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const std::vector<float> a = tiled.ReadFloatPixels();
  const std::vector<float> b = full.ReadFloatPixels();
  int differing = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    differing += std::memcmp(&a[k], &b[k], sizeof(float)) != 0 ? 1 : 0;
  }
  return differing;
}

TEST(DebrisPieceList, BusyFramesOfEveryMaterialMatchTheFullLoop) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  for (int material = 0; material < 10; ++material) {
    Frame f;
    f.material = material;
    f.pieces = BusyPieces(kiv::DebrisMaterials()[material], 17u + material);
    EXPECT_EQ(BitsDiffering(bench, f), 0) << kMaterialNames[material];
  }
}

TEST(DebrisPieceList, EdgesSizesAndViewportsMatchTheFullLoop) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  const kiv::DebrisMaterial& leaf = kiv::DebrisMaterials()[kiv::test::kLeafPaper];
  std::vector<Frame> frames;
  {
    // The picture's corners and sides, inside and just outside it.
    Frame f{"picture edges"};
    const Vec2 at[] = {{0.0f, 0.0f},   {1.0f, 1.0f},   {0.0f, 1.0f}, {1.0f, 0.0f},
                       {-0.05f, 0.5f}, {1.05f, 0.5f},  {0.5f, 1.1f}, {0.5f, -0.05f},
                       {0.5f, 0.031f}, {0.99f, 0.04f}};
    for (int i = 0; i < 10; ++i) f.pieces[i * 9] = LivePiece(at[i], 0.03f, i % 2 == 0 ? 0.0f : -0.3f);
    frames.push_back(f);
  }
  {
    // Small pieces centred on tile corners and edges (tiles of 16 output pixels), one
    // overlapping another, on the output of 331 x 187.
    Frame f{"tile edges"};
    const float aspect = 331.0f / 187.0f;
    int i = 0;
    for (int tx : {16, 48, 160, 320}) {
      for (int ty : {16, 96, 176}) {
        f.pieces[i] = LivePiece({tx / 331.0f, ty / 187.0f}, 6.0f / 187.0f, 0.0f);
        f.pieces[i].vel = {0.0f, 0.0f};
        i += 7;
      }
    }
    f.pieces[1] = LivePiece({160.0f / 331.0f + 2.0f / 187.0f / aspect, 96.0f / 187.0f}, 0.02f, 0.0f);
    frames.push_back(f);
  }
  {
    Frame f{"odd size"};
    f.width = f.pictureWidth = 853;
    f.height = f.pictureHeight = 481;
    f.pieces = BusyPieces(leaf, 5u);
    frames.push_back(f);
  }
  {
    // Render scale 50 %: the picture at half the output's size.
    Frame f{"render scale 50 %"};
    f.width = 662;
    f.height = 374;
    f.pieces = BusyPieces(leaf, 6u);
    frames.push_back(f);
  }
  {
    // A host viewport that does not start at the framebuffer's corner.
    Frame f{"offset viewport"};
    f.width = 400;
    f.height = 260;
    f.viewport = {37, 29, 331, 187};
    f.pieces = BusyPieces(leaf, 7u);
    frames.push_back(f);
  }
  {
    Frame f{"no living piece"};
    f.pieces = BusyPieces(leaf, 8u);
    for (Piece& p : f.pieces) p.life = 0.0f;
    frames.push_back(f);
  }
  {
    // Large pieces near the floor: wide shadows, and pieces whose reach covers many tiles.
    Frame f{"big pieces on the floor"};
    for (int i = 0; i < 12; ++i) {
      f.pieces[i * 8 + 3] = LivePiece({0.08f * i + 0.05f, 0.04f + 0.02f * (i % 3)}, 0.1f, -0.2f);
    }
    f.pieces[95] = LivePiece({0.5f, 0.2299f}, 0.08f, 0.0f);  // just low enough for a shadow
    f.pieces[94] = LivePiece({0.3f, 0.05f}, 0.0f, 0.0f);     // no size: the narrowest shadow
    f.pieces[93] = LivePiece({0.7f, 0.05f}, 0.05f, 0.0f);
    f.pieces[93].life = 0.0005f;  // too faint for a shadow
    frames.push_back(f);
  }
  for (const Frame& f : frames) EXPECT_EQ(BitsDiffering(bench, f), 0) << f.name;
}

// How many tiles of the last render's lists name no piece, and how many name one or more.
std::array<int, 2> EmptyAndListedTiles(const kiv::PieceLists& lists) {
  const kiv::RenderTarget& tiles = lists.Tiles();
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(tiles.Width()) * tiles.Height() * 4);
  glBindTexture(GL_TEXTURE_2D, tiles.Texture());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA_INTEGER, GL_UNSIGNED_INT, bits.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  std::array<int, 2> counts = {0, 0};
  for (std::size_t t = 0; t < bits.size(); t += 4) {
    ++counts[(bits[t] | bits[t + 1] | bits[t + 2]) != 0 ? 1 : 0];
  }
  return counts;
}

// Tiles that list no piece beside tiles that list many, at odd sizes: the pixels of the
// empty ones are the picture as the full loop leaves it, made valid where its colour is
// above its alpha, and the busy ones keep their pieces, in a viewport away from the
// framebuffer's corner and over a picture of half the output's size too.
TEST(DebrisPieceList, EmptyAndBusyTilesSideBySideMatchTheFullLoop) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  const kiv::DebrisMaterial& leaf = kiv::DebrisMaterials()[kiv::test::kLeafPaper];
  Pieces leftHalf = BusyPieces(leaf, 11u);
  for (Piece& p : leftHalf) {
    if (p.pos.x > 0.45f) p.life = 0.0f;
  }
  // Output, picture and viewport (0 x 0: all of the output) sizes.
  const auto frame = [](const char* name, int width, int height, int pictureWidth,
                        int pictureHeight, std::array<int, 4> viewport, const Pieces& pieces) {
    Frame f{name};
    f.width = width;
    f.height = height;
    f.pictureWidth = pictureWidth;
    f.pictureHeight = pictureHeight;
    f.viewport = viewport;
    f.pieces = pieces;
    f.colourOverAlpha = true;
    return f;
  };
  Pieces onePiece{};
  onePiece[40] = LivePiece({0.5f, 0.5f}, 0.01f, 0.0f);
  const Frame frames[] = {
      frame("left half busy, odd viewport", 563, 331, 517, 293, {19, 7, 517, 293}, leftHalf),
      frame("left half busy, picture at half size", 517, 293, 259, 147, {}, leftHalf),
      frame("one small piece", 333, 191, 333, 191, {}, onePiece),
  };
  for (const Frame& f : frames) {
    EXPECT_EQ(BitsDiffering(bench, f), 0) << f.name;
    const std::array<int, 2> tiles = EmptyAndListedTiles(bench.Lists());
    EXPECT_GT(tiles[0], 0) << f.name << ": no empty tile";
    EXPECT_GT(tiles[1], 0) << f.name << ": no tile lists a piece";
  }
}

// State that is not a number or infinite draws as the full loop draws it: each field on one
// piece of a busy frame of every shape with a bound on where it shows, and an angle or tilt
// alone on a piece near the floor.
TEST(DebrisPieceList, NonFiniteStateMatchesTheFullLoop) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  const float nan = std::nanf(""), inf = INFINITY;
  std::vector<Frame> frames;
  for (int material :
       {kiv::test::kFragment, kiv::test::kSolid, kiv::test::kLeafPaper, kiv::test::kSandDust}) {
    Frame f{std::string("busy ") + kMaterialNames[material]};
    f.material = material;
    f.pieces = BusyPieces(kiv::DebrisMaterials()[material], 9u);
    f.pieces[0].life = nan;
    f.pieces[1].pos = {nan, 0.5f};
    f.pieces[2].size = inf;
    f.pieces[3].z = nan;
    f.pieces[4].vel = {inf, 0.0f};
    f.pieces[5].pos = {0.5f, -inf};
    f.pieces[6].ang = nan;
    f.pieces[7].ang = inf;
    f.pieces[8].ang = -inf;
    f.pieces[9].tilt = nan;
    f.pieces[10].tilt = inf;
    f.pieces[12].tilt = -inf;
    frames.push_back(f);
  }
  for (const float value : {nan, inf, -inf}) {
    for (const bool angle : {true, false}) {
      Frame f{std::string(angle ? "angle " : "tilt ") + std::to_string(value)};
      f.material = kiv::test::kFragment;
      f.width = f.pictureWidth = 160;
      f.height = f.pictureHeight = 96;
      Piece& p = f.pieces[0];
      p = LivePiece({0.45f, 0.05f}, 0.051f, 0.0f);
      p.vel = {0.8f, -0.3f};
      p.life = 0.4f;
      (angle ? p.ang : p.tilt) = value;
      frames.push_back(f);
    }
  }
  for (const Frame& f : frames) EXPECT_EQ(BitsDiffering(bench, f), 0) << f.name;
}

}  // namespace
