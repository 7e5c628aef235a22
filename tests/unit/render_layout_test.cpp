// Where pictures land: fitting an input into the output, contact sheet tiles,
// and the progress line.
#include <gtest/gtest.h>

#include "tools/render/contact_sheet.h"
#include "tools/render/image.h"
#include "tools/render/progress.h"

namespace kiv::render {
namespace {

// Each case fits the largest scaled copy of the source that fits the target, then centres it: a
// square 1080 into 1920x1080 keeps 1080x1080 at x = (1920 - 1080) / 2 = 420. 4000x10 into 160x90
// would be 0.4 pixels high; it is held at 1, at y = (90 - 1) / 2, rounded down to 44.
TEST(RenderLayoutTest, FitKeepsProportionsAndCentres) {
  struct Case {
    int sw, sh, tw, th;
    Rect expected;
  } cases[] = {
      {1920, 1080, 960, 540, {0, 0, 960, 540}},        // same proportions: the whole target
      {1080, 1080, 1920, 1080, {420, 0, 1080, 1080}},  // square into 16:9: bars left and right
      {1920, 800, 1920, 1080, {0, 140, 1920, 800}},    // scope into 16:9: bars above and below
      {80, 90, 160, 90, {40, 0, 80, 90}},
      {4000, 10, 160, 90, {0, 44, 160, 1}},  // never thinner than a pixel
  };
  for (const Case& c : cases) {
    const Rect r = FitInside(c.sw, c.sh, c.tw, c.th);
    EXPECT_EQ(r.x, c.expected.x) << c.sw << "x" << c.sh;
    EXPECT_EQ(r.y, c.expected.y) << c.sw << "x" << c.sh;
    EXPECT_EQ(r.width, c.expected.width) << c.sw << "x" << c.sh;
    EXPECT_EQ(r.height, c.expected.height) << c.sw << "x" << c.sh;
  }
}

// One pixel per row, four bytes each, so whole pixels must move with their rows.
TEST(RenderLayoutTest, FlipRowsReversesRowOrder) {
  Image image(1, 3);
  image.pixels = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  FlipRows(image);
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}

// With no more frames than tiles each frame is used once; 7 frames into 3 tiles gives round(k × 6
// / 2).
TEST(RenderLayoutTest, SheetFramesSpreadEvenlyWithFirstAndLast) {
  // round(k * 119 / 11) for k = 0 .. 11.
  EXPECT_EQ(SheetFrameIndices(120, 12),
            (std::vector<std::int64_t>{0, 11, 22, 32, 43, 54, 65, 76, 87, 97, 108, 119}));
  EXPECT_EQ(SheetFrameIndices(5, 12), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(SheetFrameIndices(1, 12), (std::vector<std::int64_t>{0}));
  EXPECT_EQ(SheetFrameIndices(7, 3), (std::vector<std::int64_t>{0, 3, 6}));
  EXPECT_TRUE(SheetFrameIndices(0, 12).empty());
}

// Tiles keep the frame's shape, with a gap of 4 around and between them: 4 × 320 + 5 × 4. Six
// small tiles still take 4 columns and so 2 rows: 4 × 160 + 5 × 4 = 660 and 2 × 90 + 3 × 4 = 192.
TEST(RenderLayoutTest, SheetLayoutIsAGridOfFrameShapedTiles) {
  const SheetLayout big = LayoutContactSheet(1920, 1080, 12);
  EXPECT_EQ(big.columns, 4);
  EXPECT_EQ(big.rows, 3);
  EXPECT_EQ(big.tileWidth, 320);
  EXPECT_EQ(big.tileHeight, 180);
  EXPECT_EQ(big.width, 4 * 320 + 5 * 4);
  EXPECT_EQ(big.height, 3 * 180 + 4 * 4);
  const SheetLayout small = LayoutContactSheet(160, 90, 6);  // never enlarged
  EXPECT_EQ(small.tileWidth, 160);
  EXPECT_EQ(small.rows, 2);
  EXPECT_EQ(small.width, 660);
  EXPECT_EQ(small.height, 192);
}

// Tile 1 is the second in the top row, one tile and two gaps from the left. Its transparent right
// half shows the checkerboard, whose 8-pixel squares alternate 153 and 204, and every alpha of the
// sheet stays 255.
TEST(RenderLayoutTest, TilesLieOverACheckerboardAndTheSheetStaysOpaque) {
  const SheetLayout layout = LayoutContactSheet(16, 16, 2);
  Image sheet = NewContactSheet(layout);
  Image tile(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = tile.Row(y) + x * 4;
      if (x < 8) p[0] = 255, p[3] = 255;  // left half opaque red, right half transparent
    }
  }
  PlaceTile(sheet, layout, 1, tile);
  const auto at = [&](int x, int y) { return sheet.Row(y) + x * 4; };
  const int left = layout.gap * 2 + layout.tileWidth, top = layout.gap;
  EXPECT_EQ(at(left, top)[0], 255);  // red
  EXPECT_EQ(at(left, top)[1], 0);
  EXPECT_EQ(at(left + 8, top)[0], 153);  // checkerboard squares of 8 pixels
  EXPECT_EQ(at(left + 8, top + 8)[0], 204);
  EXPECT_EQ(at(0, 0)[0], 32);  // the gap
  for (std::size_t i = 3; i < sheet.pixels.size(); i += 4) ASSERT_EQ(sheet.pixels[i], 255);
}

// 30 of 120 fills 2 of 8 bar cells; 30 frames in 10 s is 3.0 fps, and 90 frames left at 3.0 fps is
// 0:30. With no time elapsed there is no estimate, and with no known total there is no bar and the
// clock shows the time elapsed. 59.2 s rounds to 1:00.
TEST(RenderLayoutTest, ProgressLineShowsCountRateAndTimeLeft) {
  EXPECT_EQ(FormatProgressLine(30, 120, 10.0, 8), "[##------]  30/120 frames  3.0 fps  0:30 left");
  EXPECT_EQ(FormatProgressLine(0, 120, 0.0, 4), "[----]  0/120 frames  0.0 fps");
  EXPECT_EQ(FormatProgressLine(50, std::nullopt, 25.0), "50 frames  2.0 fps  0:25");
  EXPECT_EQ(FormatClock(59.2), "1:00");
  EXPECT_EQ(FormatClock(3725.0), "1:02:05");
}

}  // namespace
}  // namespace kiv::render
