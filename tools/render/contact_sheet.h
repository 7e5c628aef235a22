#pragma once
// A contact sheet: a grid of frames over a checkerboard, for a quick look at a
// render with its transparency.
#include <cstdint>
#include <vector>

#include "tools/render/image.h"

namespace kiv::render {

struct SheetLayout {
  int columns = 0, rows = 0;
  int tileWidth = 0, tileHeight = 0;
  int gap = 0;
  int width = 0, height = 0;
};

inline constexpr int kSheetTiles = 12;
inline constexpr int kSheetColumns = 4;
inline constexpr int kSheetTileWidth = 320;

// Up to `tiles` tiles of at most kSheetTileWidth wide, in the frame's proportions.
SheetLayout LayoutContactSheet(int frameWidth, int frameHeight, int tiles);

// Which of `total` frames go on a sheet of `tiles`: spread evenly, the first and
// the last included, each at most once.
std::vector<std::int64_t> SheetFrameIndices(std::int64_t total, int tiles);

// The sheet's ground: the gap colour everywhere.
Image NewContactSheet(const SheetLayout& layout);

// Lays a premultiplied tile of the layout's tile size over a checkerboard into
// slot `slot` (row by row from the top left). The sheet stays opaque.
void PlaceTile(Image& sheet, const SheetLayout& layout, int slot, const Image& tile);

// The area slot `slot` takes on the sheet.
Rect TileArea(const SheetLayout& layout, int slot);

// Writes the time of a tile's frame into its lower left corner, in a size that
// suits the tile.
void LabelTile(Image& sheet, const SheetLayout& layout, int slot, double seconds);

}  // namespace kiv::render
