#include <gtest/gtest.h>

#include <string>

#include "tools/render/sheet_label.h"

namespace kiv::render {
namespace {

TEST(RenderSheetLabelTest, TimesInMinutesSecondsAndHundredths) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {0.0, "0:00.00"},    {1.5, "0:01.50"},    {1001.0 / 30000.0, "0:00.03"}, {59.999, "1:00.00"},
      {61.239, "1:01.24"}, {600.0, "10:00.00"}, {3725.5, "1:02:05.50"},        {-0.001, "0:00.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(SheetTimeLabel(c.seconds), c.text) << c.seconds;
}

// A grey picture with a 40x20 area; what the label changes, and where.
struct Drawn {
  int inside = 0, outside = 0, white = 0;
};
Drawn Draw(const std::string& text, Image* picture) {
  *picture = Image(64, 32);
  for (auto& byte : picture->pixels) byte = 128;
  const Image before = *picture;
  const Rect area{10, 6, 40, 20};
  DrawLabel(*picture, area, text, 1, 2);
  Drawn drawn;
  for (int y = 0; y < picture->height; ++y) {
    for (int x = 0; x < picture->width; ++x) {
      const std::uint8_t* p = picture->Row(y) + x * 4;
      const std::uint8_t* q = before.Row(y) + x * 4;
      if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[3] == q[3]) continue;
      const bool in =
          x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      (in ? drawn.inside : drawn.outside) += 1;
      drawn.white += p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
  }
  return drawn;
}

TEST(RenderSheetLabelTest, LabelsAreLightOnDarkAndStayInTheirTile) {
  Image a, b, c;
  const Drawn one = Draw("0:01", &a);
  EXPECT_GT(one.inside, 0);
  EXPECT_GT(one.white, 10);   // the digits
  EXPECT_EQ(one.outside, 0);  // nothing beyond the tile
  // A text too long for the tile is cut at its edge.
  EXPECT_EQ(Draw("0:00:00:00.00", &b).outside, 0);
  // Different times look different; the same time the same.
  Draw("0:02", &c);
  EXPECT_NE(a.pixels, c.pixels);
  Draw("0:01", &c);
  EXPECT_EQ(a.pixels, c.pixels);
}

TEST(RenderSheetLabelTest, EveryCharacterOfALabelHasAGlyph) {
  Image picture;
  for (const char* text : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", "."}) {
    EXPECT_GT(Draw(text, &picture).white, 0) << text;
  }
  EXPECT_EQ(Draw("x", &picture).white, 0);  // no glyph: a space on the dark box
}

}  // namespace
}  // namespace kiv::render
