/*
 * Formats tile times and stamps them onto RGBA pictures with a built-in 5×7 bitmap font. DrawLabel
 * first darkens a box sized to the text, clipped to both the area and the picture. It then sets to
 * white each pixel of every lit font bit, scaled by `scale`, inside that same clip. A character
 * with no glyph still takes its advance, so it leaves a space.
 */
#include "tools/render/sheet_label.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kiv::render {
namespace {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7;
constexpr int kPadding = 2;         // font pixels around the text
constexpr std::uint8_t kInk = 255;  // white text
// Each colour channel is kept at (255 - 160) / 255 of its value, about 37%.
constexpr int kBoxShade = 160;      // of 255: how far the box darkens what is under it

// Rows of five bits, the leftmost pixel in the highest bit.
struct Glyph {
  char character;
  std::uint8_t rows[kGlyphHeight];
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

const Glyph* GlyphFor(char c) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.character == c) return &glyph;
  }
  return nullptr;
}

}  // namespace

std::string SheetTimeLabel(double seconds) {
  // Rounds to hundredths once, before splitting: 59.996 s gives 6000 hundredths and "1:00.00".
  // Negative times clamp to 0.
  const long long hundredths = std::max(0LL, std::llround(seconds * 100.0));
  const long long whole = hundredths / 100;
  char text[48];
  // 3725.5 s gives whole 3725 and "1:02:05.50".
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60, hundredths % 100);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", whole / 60, whole % 60,
                  hundredths % 100);
  }
  return text;
}

void DrawLabel(Image& picture, const Rect& area, const std::string& text, int scale, int inset) {
  const int advance = (kGlyphWidth + 1) * scale;
  // The box holds every glyph advance but the last glyph's one-pixel gap, plus padding: "0:01.50"
  // at scale 2 is 7 * 12 - 2 + 8 = 90 pixels wide and 22 high.
  const int boxWidth = static_cast<int>(text.size()) * advance - scale + 2 * kPadding * scale;
  const int boxHeight = (kGlyphHeight + 2 * kPadding) * scale;
  const int left = area.x + inset;
  // The box sits on the area's bottom edge, moved up and right by `inset`.
  const int top = area.y + area.height - inset - boxHeight;
  const int right = std::min({left + boxWidth, area.x + area.width, picture.width});
  const int bottom = std::min({top + boxHeight, area.y + area.height, picture.height});
  // Clips against the box, the area and the picture alike, including negative coordinates.
  const int clipLeft = std::max({left, area.x, 0});
  const int clipTop = std::max({top, area.y, 0});
  for (int y = clipTop; y < bottom; ++y) {
    std::uint8_t* row = picture.Row(y);
    for (int x = clipLeft; x < right; ++x) {
      std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      // Only the three colour bytes of each 4-byte pixel are darkened; alpha is left as it was.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(p[c] * (255 - kBoxShade) / 255);
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = GlyphFor(text[i]);
    if (glyph == nullptr) continue;
    const int glyphLeft = left + kPadding * scale + static_cast<int>(i) * advance;
    for (int gy = 0; gy < kGlyphHeight; ++gy) {
      for (int gx = 0; gx < kGlyphWidth; ++gx) {
        // 0x10 >> gx tests bit 4 for the leftmost column and bit 0 for the rightmost.
        if ((glyph->rows[gy] & (0x10 >> gx)) == 0) continue;
        for (int sy = 0; sy < scale; ++sy) {
          const int y = top + (kPadding + gy) * scale + sy;
          // Font pixels use the same clip as the box, so the text never leaves it.
          if (y < clipTop || y >= bottom) continue;
          for (int sx = 0; sx < scale; ++sx) {
            const int x = glyphLeft + gx * scale + sx;
            if (x < clipLeft || x >= right) continue;
            std::uint8_t* p = picture.Row(y) + static_cast<std::size_t>(x) * 4;
            p[0] = p[1] = p[2] = kInk;
          }
        }
      }
    }
  }
}

}  // namespace kiv::render
