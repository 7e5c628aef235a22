/*
 * Computes where the pictures sit in the area left of the panel, and the window size that shows
 * them at 1:1; both depend only on their arguments.
 */
#include "tools/preview/layout.h"

#include <algorithm>
#include <cmath>

namespace kiv::preview {

PictureLayout LayOutPictures(int windowWidth, int windowHeight, int panelWidth, int pictureWidth,
                             int pictureHeight, bool sideBySide) {
  PictureLayout layout;
  const int areaWidth = std::max(0, windowWidth - panelWidth);
  const int areaHeight = std::max(0, windowHeight);
  const int count = sideBySide ? 2 : 1;
  // A zero scale with empty rectangles marks a layout with nothing to draw.
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth == 0 || areaHeight == 0) {
    layout.scale = 0.0;
    return layout;
  }
  // The smaller ratio fits both ways. For example, area 1000x1000 with two 1000x500 pictures gives
  // min(0.5, 2) = 0.5, so each is 500x250 at left 0, top 375.
  layout.scale = std::min(static_cast<double>(areaWidth) / (count * pictureWidth),
                          static_cast<double>(areaHeight) / pictureHeight);
  // Flooring keeps the rectangles inside the area, and the integer halves of what is left over
  // centre them.
  const int width = static_cast<int>(std::floor(pictureWidth * layout.scale));
  const int height = static_cast<int>(std::floor(pictureHeight * layout.scale));
  const int left = (areaWidth - count * width) / 2;
  const int top = (areaHeight - height) / 2;
  layout.output = {left, top, width, height};
  if (sideBySide) layout.input = {left + width, top, width, height};
  return layout;
}

WindowSize WindowSizeFor(int pictureWidth, int pictureHeight, bool sideBySide, int panelWidth,
                         float contentScale) {
  // Only the minimum height is scaled here; the picture sizes are used as given, and panelWidth
  // comes in already scaled.
  const int minHeight = static_cast<int>(std::lround(kMinWindowHeight * contentScale));
  return {pictureWidth * (sideBySide ? 2 : 1) + panelWidth, std::max(pictureHeight, minHeight)};
}

}  // namespace kiv::preview
