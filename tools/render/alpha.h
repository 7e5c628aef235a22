#pragma once
// Conversions between straight and premultiplied RGBA8.
//
// Both directions round to nearest, which makes Premultiply(Unpremultiply(p)) == p
// for every valid premultiplied pixel (rgb <= a): un-premultiplying the plug-in's
// output and premultiplying it again in a compositor gives back exactly what the
// plug-in drew, so no fringe can appear at soft edges.
#include <cstdint>

#include "tools/presets/render_values.h"
#include "tools/render/image.h"

namespace kiv::render {

using Rgb = presets::Colour;

inline std::uint8_t PremultiplyChannel(std::uint8_t c, std::uint8_t a) {
  // 255 is odd, so c * a / 255 is never exactly halfway and this is round-to-nearest.
  return static_cast<std::uint8_t>((c * a + 127) / 255);
}

inline std::uint8_t UnpremultiplyChannel(std::uint8_t p, std::uint8_t a) {
  if (a == 0) return 0;
  const unsigned value = (p * 255u + a / 2u) / a;
  return static_cast<std::uint8_t>(value > 255u ? 255u : value);
}

// In place over `count` RGBA pixels.
void Premultiply(std::uint8_t* rgba, std::size_t count);
// Colour under alpha 0 becomes black; rgb above a (not a valid premultiplied
// pixel) saturates at 255.
void Unpremultiply(std::uint8_t* rgba, std::size_t count);

inline void Premultiply(Image& image) { Premultiply(image.pixels.data(), image.pixels.size() / 4); }
inline void Unpremultiply(Image& image) {
  Unpremultiply(image.pixels.data(), image.pixels.size() / 4);
}

// A premultiplied picture laid over an opaque background colour; the result is
// opaque (alpha 255).
void CompositeOver(Image& premultiplied, Rgb background);

}  // namespace kiv::render
