// The atlas capture: a newborn piece's 32 x 32 tile takes the square of the effect's
// picture around its birth point (half-extent `size` picture heights); every other tile is
// carried over unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/debris_bench.h"

namespace {

using kiv::fieldref::Rgba;
using kiv::fieldref::Vec2;
using kiv::test::DebrisBench;
using kiv::test::Pieces;
using Piece = kiv::debrisref::Piece;

constexpr int kPictureWidth = 64, kPictureHeight = 36;
constexpr float kAspect = 16.0f / 9.0f;

TEST(DebrisAtlas, NewbornTilesTakeThePictureUnderTheirBirthPointOthersCarryOver) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  // A picture with structure in both directions and a varying alpha.
  const std::vector<std::uint8_t> pictureBytes =
      kiv::test::Picture(kPictureWidth, kPictureHeight, [](int x, int y) {
        const float u = (x + 0.5f) / kPictureWidth, v = (y + 0.5f) / kPictureHeight;
        return kiv::test::Pixel{u, v, 0.5f + 0.5f * std::sin(20.0f * u * v), 0.4f + 0.6f * u};
      });
  const kiv::fieldref::Image picture =
      kiv::test::BytesToImage(pictureBytes, kPictureWidth, kPictureHeight);
  const kiv::test::ByteTexture pictureTexture(kPictureWidth, kPictureHeight, pictureBytes);
  // Last frame's atlas: every texel different.
  std::vector<std::uint8_t> previous(static_cast<std::size_t>(kiv::kAtlasWidth) *
                                     kiv::kAtlasHeight * 4);
  for (std::size_t i = 0; i < previous.size(); ++i) {
    previous[i] = static_cast<std::uint8_t>((i * 37 + i / 1536) % 251);
  }
  const kiv::test::ByteTexture previousTexture(kiv::kAtlasWidth, kiv::kAtlasHeight, previous);

  Pieces state{};
  auto born = [&](int i, Vec2 pos, float size) {
    state[i].pos = pos;
    state[i].size = size;
    state[i].life = 1.0f;
    state[i].spawned = 1.0f;
  };
  born(0, {0.5f, 0.5f}, 0.05f);
  born(13, {0.25f, 0.7f}, 0.1f);
  born(95, {0.02f, 0.97f}, 0.04f);  // reaches past the corner: edge texels repeat
  born(50, {0.8f, 0.2f}, 0.012f);
  // Alive but born earlier: its tile stays.
  state[40] = state[13];
  state[40].spawned = 0.0f;

  const std::vector<std::uint8_t> atlas =
      bench.Capture(state, pictureTexture.Texture(), previousTexture.Texture(), kAspect);
  int copied = 0, captured = 0, off = 0;
  int worst = 0;
  for (int y = 0; y < kiv::kAtlasHeight; ++y) {
    for (int x = 0; x < kiv::kAtlasWidth; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * kiv::kAtlasWidth + x) * 4;
      const int piece = (y / kiv::kAtlasTile) * kiv::kAtlasColumns + x / kiv::kAtlasTile;
      if (state[piece].spawned != 1.0f) {
        for (int c = 0; c < 4; ++c) ASSERT_EQ(atlas[at + c], previous[at + c]) << x << ", " << y;
        ++copied;
        continue;
      }
      ++captured;
      // -1 .. 1 across the tile, at the texel's centre.
      const float lx = ((x % kiv::kAtlasTile) + 0.5f) / kiv::kAtlasTile * 2.0f - 1.0f;
      const float ly = ((y % kiv::kAtlasTile) + 0.5f) / kiv::kAtlasTile * 2.0f - 1.0f;
      const Piece& p = state[piece];
      const Rgba e = kiv::fieldref::sampleLinear(
          picture, {p.pos.x + lx * p.size / kAspect, p.pos.y + ly * p.size});
      const float expected[4] = {e.r, e.g, e.b, e.a};
      for (int c = 0; c < 4; ++c) {
        const int d = std::abs(atlas[at + c] - static_cast<int>(std::lround(expected[c] * 255)));
        worst = std::max(worst, d);
        if (d > 2) {
          ++off;
          break;
        }
      }
    }
  }
  EXPECT_EQ(copied, (96 - 4) * 32 * 32);
  EXPECT_EQ(captured, 4 * 32 * 32);
  EXPECT_EQ(off, 0) << "texels more than 2/255 off the picture; worst " << worst;
}

}  // namespace
