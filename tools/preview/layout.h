#pragma once
// Where the pictures go in the window: the panel keeps a fixed strip on the
// right; the plug-in's output (and the input beside it, when asked) fill the
// rest, scaled to fit and centred. A window of WindowSizeFor's size shows them
// pixel for pixel.
namespace kiv::preview {

struct PixelRect {
  int x = 0, y = 0;  // top-left corner, in window pixels from the window's top-left
  int width = 0, height = 0;
};

struct PictureLayout {
  PixelRect output;
  PixelRect input;  // empty unless side by side
  double scale = 1.0;
};

inline constexpr int kPanelWidth = 400;
inline constexpr int kMinWindowHeight = 720;

PictureLayout LayOutPictures(int windowWidth, int windowHeight, int panelWidth, int pictureWidth,
                             int pictureHeight, bool sideBySide);

struct WindowSize {
  int width = 0, height = 0;
};

// The window that shows the pictures at 1:1 beside the panel, at least
// kMinWindowHeight tall so the panel has room, its sizes multiplied by the
// monitor's `contentScale` (`panelWidth` is already scaled).
WindowSize WindowSizeFor(int pictureWidth, int pictureHeight, bool sideBySide, int panelWidth,
                         float contentScale = 1.0f);

}  // namespace kiv::preview
