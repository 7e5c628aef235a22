#include "tools/render/input_preparer.h"

#include <algorithm>

#include "tools/render/alpha.h"

namespace kiv::render {

Image InputPreparer::Prepare(const Image& straight) {
  if (straight.width == width_ && straight.height == height_) {
    // Each row is premultiplied where it lands, while it is still in the cache.
    Image output(width_, height_);
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* row = output.Row(height_ - 1 - y);
      std::copy_n(straight.Row(y), straight.RowBytes(), row);
      Premultiply(row, static_cast<std::size_t>(width_));
    }
    return output;
  }
  Image premultiplied = straight;
  Premultiply(premultiplied);
  // Scaling mixes neighbouring pixels, which is right only for premultiplied
  // colour: straight colour under transparent pixels would bleed in as a fringe.
  const Rect fit = FitInside(straight.width, straight.height, width_, height_);
  const bool shrinking = fit.width < straight.width || fit.height < straight.height;
  scale_.reset(sws_getCachedContext(scale_.release(), straight.width, straight.height,
                                    AV_PIX_FMT_RGBA, fit.width, fit.height, AV_PIX_FMT_RGBA,
                                    (shrinking ? SWS_AREA : SWS_BILINEAR) | SWS_ACCURATE_RND,
                                    nullptr, nullptr, nullptr));
  Image output(width_, height_);
  // The output is bottom row first: the source's top row lands on the fitted
  // area's highest row, and each next row one below it (a negative stride).
  std::uint8_t* destination[1] = {output.Row(height_ - 1 - fit.y) +
                                  static_cast<std::size_t>(fit.x) * 4};
  const int destinationStride[1] = {-static_cast<int>(output.RowBytes())};
  const std::uint8_t* source[1] = {premultiplied.pixels.data()};
  const int sourceStride[1] = {static_cast<int>(premultiplied.RowBytes())};
  sws_scale(scale_.get(), source, sourceStride, 0, straight.height, destination, destinationStride);
  // Filters can overshoot a little; a premultiplied pixel keeps rgb <= a.
  for (std::size_t i = 0; i < output.pixels.size(); i += 4) {
    const std::uint8_t a = output.pixels[i + 3];
    for (int c = 0; c < 3; ++c) output.pixels[i + c] = std::min(output.pixels[i + c], a);
  }
  return output;
}

}  // namespace kiv::render
