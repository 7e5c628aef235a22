// Where the pictures go in the preview's window.
#include <gtest/gtest.h>

#include "tools/preview/layout.h"

namespace kiv::preview {
namespace {

TEST(PreviewLayoutTest, TheDefaultWindowShowsThePicturesPixelForPixel) {
  for (bool sideBySide : {false, true}) {
    const WindowSize window = WindowSizeFor(960, 540, sideBySide, kPanelWidth);
    const PictureLayout layout =
        LayOutPictures(window.width, window.height, kPanelWidth, 960, 540, sideBySide);
    EXPECT_EQ(layout.scale, 1.0);
    EXPECT_EQ(layout.output.x, 0);
    EXPECT_EQ(layout.output.width, 960);
    EXPECT_EQ(layout.output.height, 540);
    // Centred in the height the panel needs.
    EXPECT_EQ(layout.output.y, (window.height - 540) / 2);
    if (sideBySide) {
      EXPECT_EQ(layout.input.x, 960);
      EXPECT_EQ(layout.input.y, layout.output.y);
      EXPECT_EQ(layout.input.width, 960);
    } else {
      EXPECT_EQ(layout.input.width, 0);
    }
    // Nothing reaches under the panel.
    const PixelRect& last = sideBySide ? layout.input : layout.output;
    EXPECT_LE(last.x + last.width, window.width - kPanelWidth);
  }
}

TEST(PreviewLayoutTest, OtherWindowsFitThePicturesKeepingTheirShape) {
  struct Case {
    int windowWidth, windowHeight;
    bool sideBySide;
    PixelRect output;
  } cases[] = {
      // Narrow: 480 of 960 wide, half size, centred vertically.
      {880, 720, false, {0, 225, 480, 270}},
      // Short: the height decides.
      {2000, 270, false, {560, 0, 480, 270}},
      // Two pictures share the width.
      {1360, 720, true, {0, 225, 480, 270}},
      // Larger than the picture: scaled up to fill.
      {2320, 1080, false, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    const PictureLayout layout =
        LayOutPictures(c.windowWidth, c.windowHeight, 400, 960, 540, c.sideBySide);
    EXPECT_EQ(layout.output.x, c.output.x) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(layout.output.y, c.output.y) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(layout.output.width, c.output.width) << c.windowWidth << "x" << c.windowHeight;
    EXPECT_EQ(layout.output.height, c.output.height) << c.windowWidth << "x" << c.windowHeight;
  }
}

TEST(PreviewLayoutTest, AWindowNoWiderThanThePanelShowsNothing) {
  const PictureLayout layout = LayOutPictures(400, 720, 400, 960, 540, false);
  EXPECT_EQ(layout.output.width, 0);
  EXPECT_EQ(layout.output.height, 0);
}

// On a HiDPI monitor the panel needs its room at the monitor's scale: its
// width (given scaled) beside the picture, and 720 pixels of height times the scale.
TEST(PreviewLayoutTest, TheWindowMakesRoomForThePanelAtTheContentScale) {
  struct Case {
    int pictureWidth, pictureHeight, panelWidth;
    float scale;
    int width, height;
  };
  const Case cases[] = {
      {160, 90, 400, 1.0f, 560, 720},
      {160, 90, 800, 2.0f, 960, 1440},
      {160, 90, 600, 1.5f, 760, 1080},
      {1920, 1600, 800, 2.0f, 2720, 1600},  // a picture taller than the panel needs
  };
  for (const Case& c : cases) {
    const WindowSize window =
        WindowSizeFor(c.pictureWidth, c.pictureHeight, false, c.panelWidth, c.scale);
    EXPECT_EQ(window.width, c.width) << "scale " << c.scale;
    EXPECT_EQ(window.height, c.height) << "scale " << c.scale;
  }
}

}  // namespace
}  // namespace kiv::preview
