#include <gtest/gtest.h>

#include <cstdlib>

#include "tools/render/alpha.h"

namespace kiv::render {
namespace {

// Un-premultiplying the plug-in's output and premultiplying it again (as any
// compositor does) must give back exactly what the plug-in drew, for every valid
// premultiplied pixel: otherwise soft edges pick up fringes.
TEST(RenderAlphaTest, PremultiplyUndoesUnpremultiplyExactlyForEveryValidPixel) {
  for (int a = 0; a <= 255; ++a) {
    for (int p = 0; p <= a; ++p) {
      const auto alpha = static_cast<std::uint8_t>(a);
      const std::uint8_t straight = UnpremultiplyChannel(static_cast<std::uint8_t>(p), alpha);
      ASSERT_EQ(PremultiplyChannel(straight, alpha), p) << "p " << p << " a " << a;
    }
  }
}

// Straight -> premultiplied -> straight loses precision only where alpha is
// small (8 bits of p cannot hold 8 bits of colour at alpha 3); from half alpha
// up it stays within 1/255, and opaque pixels are untouched.
TEST(RenderAlphaTest, StraightRoundTripIsWithinOneStepFromHalfAlphaAndExactWhenOpaque) {
  for (int a = 128; a <= 255; ++a) {
    for (int c = 0; c <= 255; ++c) {
      const auto alpha = static_cast<std::uint8_t>(a);
      const int back =
          UnpremultiplyChannel(PremultiplyChannel(static_cast<std::uint8_t>(c), alpha), alpha);
      ASSERT_LE(std::abs(back - c), a == 255 ? 0 : 1) << "c " << c << " a " << a;
    }
  }
}

TEST(RenderAlphaTest, ChannelValuesRoundToNearest) {
  struct Case {
    int c, a, premultiplied;
  } cases[] = {{255, 128, 128}, {200, 100, 78}, {1, 127, 0},
               {1, 128, 1},     {255, 0, 0},    {77, 255, 77}};
  for (const Case& k : cases) {
    EXPECT_EQ(PremultiplyChannel(static_cast<std::uint8_t>(k.c), static_cast<std::uint8_t>(k.a)),
              k.premultiplied)
        << k.c << " at " << k.a;  // 200 * 100 / 255 = 78.43; 128 / 255 = 0.502
  }
  EXPECT_EQ(UnpremultiplyChannel(78, 100), 199);   // 78 * 255 / 100 = 198.9
  EXPECT_EQ(UnpremultiplyChannel(10, 0), 0);       // no colour under alpha 0
  EXPECT_EQ(UnpremultiplyChannel(120, 100), 255);  // invalid rgb > a saturates
}

TEST(RenderAlphaTest, ImageConversionsLeaveAlphaAndTransparentBlack) {
  Image image(3, 1);
  image.pixels = {200, 100, 50, 255, 200, 100, 50, 51, 9, 9, 9, 0};
  Premultiply(image);
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint8_t>{200, 100, 50, 255, 40, 20, 10, 51, 0, 0, 0, 0}));
  Unpremultiply(image);
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint8_t>{200, 100, 50, 255, 200, 100, 50, 51, 0, 0, 0, 0}));
}

TEST(RenderAlphaTest, CompositeOverLaysPremultipliedColourOnTheBackground) {
  Image image(3, 1);
  // Opaque red; half-transparent premultiplied green; fully transparent.
  image.pixels = {255, 0, 0, 255, 0, 128, 0, 128, 0, 0, 0, 0};
  CompositeOver(image, Rgb{0, 0, 200});
  // 200 * (255 - 128) / 255 = 99.6 -> 100.
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 128, 100, 255, 0, 0, 200, 255}));
}

}  // namespace
}  // namespace kiv::render
