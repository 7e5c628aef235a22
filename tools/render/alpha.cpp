/*
 * Applies the per-channel rounding helpers to every RGBA8 pixel in place, and lays a premultiplied
 * image over a solid colour.
 */
#include "tools/render/alpha.h"

namespace kiv::render {

void Premultiply(std::uint8_t* rgba, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, rgba += 4) {
    const std::uint8_t a = rgba[3];
    // Alpha 255 leaves every channel unchanged in both directions, so opaque pixels are skipped.
    if (a == 255) continue;
    rgba[0] = PremultiplyChannel(rgba[0], a);
    rgba[1] = PremultiplyChannel(rgba[1], a);
    rgba[2] = PremultiplyChannel(rgba[2], a);
  }
}

void Unpremultiply(std::uint8_t* rgba, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, rgba += 4) {
    const std::uint8_t a = rgba[3];
    if (a == 255) continue;
    rgba[0] = UnpremultiplyChannel(rgba[0], a);
    rgba[1] = UnpremultiplyChannel(rgba[1], a);
    rgba[2] = UnpremultiplyChannel(rgba[2], a);
  }
}

void CompositeOver(Image& premultiplied, Rgb background) {
  std::uint8_t* p = premultiplied.pixels.data();
  const std::size_t count = premultiplied.pixels.size() / 4;
  const std::uint8_t under[3] = {background.r, background.g, background.b};
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    // Each channel becomes the source plus the background scaled by 255 - alpha. A premultiplied
    // (100,0,0,128) over white gives red 100 + (255*127+127)/255 = 227 and green 0 + 127 = 127.
    const std::uint8_t cover = static_cast<std::uint8_t>(255 - p[3]);
    for (int c = 0; c < 3; ++c) {
      const unsigned value = p[c] + PremultiplyChannel(under[c], cover);
      // The clamp keeps a pixel whose rgb exceeds its alpha from summing past 255.
      p[c] = static_cast<std::uint8_t>(value > 255u ? 255u : value);
    }
    p[3] = 255;
  }
}

}  // namespace kiv::render
