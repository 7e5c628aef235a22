/*
 * Lays out a contact sheet, chooses which frames fill it and paints tiles onto it.
 * LayoutContactSheet computes the sizes that every other function here reads from the same
 * SheetLayout. NewContactSheet fills the ground, TileArea maps a slot to its rectangle, PlaceTile
 * composites a premultiplied thumbnail over a checkerboard, and LabelTile writes a time into the
 * slot. Compute the layout first, then create the sheet, then place and label each slot.
 */
#include "tools/render/contact_sheet.h"

#include <algorithm>
#include <cmath>

#include "tools/render/alpha.h"
#include "tools/render/sheet_label.h"

namespace kiv::render {
namespace {

// Grey of the gaps between tiles and of any sheet area that no tile covers.
constexpr std::uint8_t kGap = 32;
// Light and dark squares of the checkerboard that shows through transparent parts of a tile.
constexpr std::uint8_t kCheckLight = 204, kCheckDark = 153;
constexpr int kCheckSize = 8;

}  // namespace

// Example: 1920x1080 frames and 12 tiles give 4 columns, 3 rows and 320x180 tiles (lround(320 *
// 1080 / 1920)). With a gap of 4 the sheet is 4*320 + 5*4 = 1300 wide and 3*180 + 4*4 = 556 high.
// Frames narrower than kSheetTileWidth keep their own width.
SheetLayout LayoutContactSheet(int frameWidth, int frameHeight, int tiles) {
  SheetLayout layout;
  tiles = std::max(1, tiles);
  layout.columns = std::min(kSheetColumns, tiles);
  // Ceiling division, so a partly filled last row still counts: 5 tiles in 4 columns give 2 rows.
  layout.rows = (tiles + layout.columns - 1) / layout.columns;
  layout.tileWidth = std::min(frameWidth, kSheetTileWidth);
  layout.tileHeight =
      std::max(1, static_cast<int>(std::lround(static_cast<double>(layout.tileWidth) * frameHeight /
                                               frameWidth)));
  layout.gap = 4;
  layout.width = layout.columns * layout.tileWidth + (layout.columns + 1) * layout.gap;
  layout.height = layout.rows * layout.tileHeight + (layout.rows + 1) * layout.gap;
  return layout;
}

// Adding (count - 1) / 2 rounds k * (total - 1) / (count - 1) to the nearest whole number. For
// example, total 100 and 12 tiles give 0, 9, 18 and so on up to 99. A single tile takes the last
// frame.
std::vector<std::int64_t> SheetFrameIndices(std::int64_t total, int tiles) {
  std::vector<std::int64_t> indices;
  if (total <= 0 || tiles <= 0) return indices;
  const std::int64_t count = std::min<std::int64_t>(total, tiles);
  for (std::int64_t k = 0; k < count; ++k) {
    indices.push_back(count == 1 ? total - 1 : (k * (total - 1) + (count - 1) / 2) / (count - 1));
  }
  return indices;
}

Image NewContactSheet(const SheetLayout& layout) {
  Image sheet(layout.width, layout.height);
  for (std::size_t i = 0; i < sheet.pixels.size(); i += 4) {
    sheet.pixels[i] = sheet.pixels[i + 1] = sheet.pixels[i + 2] = kGap;
    sheet.pixels[i + 3] = 255;
  }
  return sheet;
}

// Slots run row by row. With 4 columns and 320x180 tiles, slot 5 is column 1, row 1, at x = 4 +
// 324 = 328 and y = 4 + 184 = 188.
Rect TileArea(const SheetLayout& layout, int slot) {
  return Rect{layout.gap + (slot % layout.columns) * (layout.tileWidth + layout.gap),
              layout.gap + (slot / layout.columns) * (layout.tileHeight + layout.gap),
              layout.tileWidth, layout.tileHeight};
}

// Draws into the same rectangle that PlaceTile fills, so call it after PlaceTile, or the tile
// paints over the label.
void LabelTile(Image& sheet, const SheetLayout& layout, int slot, double seconds) {
  // Twice the font's size on tiles big enough to spare it.
  const int scale = layout.tileHeight >= 120 ? 2 : 1;
  DrawLabel(sheet, TileArea(layout, slot), SheetTimeLabel(seconds), scale, 2 * scale);
}

// Copies at most one tile's size and stops at the sheet's edges. The checkerboard is counted from
// the tile's own top left corner, so each tile starts its own pattern of 8-pixel squares.
void PlaceTile(Image& sheet, const SheetLayout& layout, int slot, const Image& tile) {
  const Rect area = TileArea(layout, slot);
  const int left = area.x;
  const int top = area.y;
  const int width = std::min(tile.width, layout.tileWidth);
  const int height = std::min(tile.height, layout.tileHeight);
  for (int y = 0; y < height && top + y < sheet.height; ++y) {
    const std::uint8_t* in = tile.Row(y);
    std::uint8_t* out = sheet.Row(top + y) + static_cast<std::size_t>(left) * 4;
    for (int x = 0; x < width && left + x < sheet.width; ++x, in += 4, out += 4) {
      const bool light = ((x / kCheckSize) + (y / kCheckSize)) % 2 == 0;
      const std::uint8_t check = light ? kCheckLight : kCheckDark;
      // The checker colour weighted by the tile's transparency (255 - alpha), which is added to
      // the premultiplied colour to give the "over" composite.
      const std::uint8_t under = PremultiplyChannel(check, static_cast<std::uint8_t>(255 - in[3]));
      // Caps the sum so that a colour above its alpha cannot wrap past 255.
      for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(std::min(255, in[c] + under));
      out[3] = 255;
    }
  }
}

}  // namespace kiv::render
