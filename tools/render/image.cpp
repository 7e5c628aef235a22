#include "tools/render/image.h"

#include <algorithm>
#include <cmath>

namespace kiv::render {

void FlipRows(Image& image) {
  std::vector<std::uint8_t> row(image.RowBytes());
  for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
    std::copy_n(image.Row(top), row.size(), row.data());
    std::copy_n(image.Row(bottom), row.size(), image.Row(top));
    std::copy_n(row.data(), row.size(), image.Row(bottom));
  }
}

Rect FitInside(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  // Compare the proportions in integers so that equal ones fill the target exactly.
  const long long across = static_cast<long long>(sourceWidth) * targetHeight;
  const long long down = static_cast<long long>(sourceHeight) * targetWidth;
  Rect rect{0, 0, targetWidth, targetHeight};
  if (across > down) {  // wider than the target: bars above and below
    rect.height = std::max(1, static_cast<int>(std::lround(static_cast<double>(targetWidth) *
                                                           sourceHeight / sourceWidth)));
    rect.y = (targetHeight - rect.height) / 2;
  } else if (across < down) {  // taller: bars left and right
    rect.width = std::max(1, static_cast<int>(std::lround(static_cast<double>(targetHeight) *
                                                          sourceWidth / sourceHeight)));
    rect.x = (targetWidth - rect.width) / 2;
  }
  return rect;
}

}  // namespace kiv::render
