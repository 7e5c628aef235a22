#pragma once

namespace kiv {

// A size in pixels or texels; 0 x 0 stands for "none".
struct Size {
  int width = 0;
  int height = 0;
  bool Positive() const { return width > 0 && height > 0; }
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
};

}  // namespace kiv
