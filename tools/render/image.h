#pragma once
// An RGBA8 picture in memory, and the few whole-picture operations the renderer needs.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kiv::render {

struct Image {
  int width = 0;
  int height = 0;
  // width * height RGBA quadruplets. Rows run top first unless a function says
  // otherwise (GL hands pictures over bottom row first).
  std::vector<std::uint8_t> pixels;

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  std::size_t RowBytes() const { return static_cast<std::size_t>(width) * 4; }
  std::uint8_t* Row(int y) { return pixels.data() + RowBytes() * y; }
  const std::uint8_t* Row(int y) const { return pixels.data() + RowBytes() * y; }
};

// Turns a top-first picture into a bottom-first one and back.
void FlipRows(Image& image);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle of the source's proportions that fits inside the target,
// centred. Hosts scale a clip this way into their output ("fit").
Rect FitInside(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

}  // namespace kiv::render
