#pragma once
// The render's lists of pieces per screen tile: where each piece can reach and show
// (96 x 2, RGBA32F) and, for every tile of kPieceListTile x kPieceListTile output pixels, the bits
// of the pieces that can change a pixel in it (RGBA32UI, r g b for pieces 0..95). Made
// anew every debris frame; the tile target follows the output's size.
#include "framework/render_target.h"

namespace kiv {

inline constexpr int kPieceListTile = 16;

class PieceLists {
 public:
  // Makes sure both targets exist, the tile target with one texel per tile of an output
  // of width x height. False when either cannot be made.
  bool Prepare(int width, int height);
  void Release();

  const RenderTarget& Reach() const { return reach_; }
  const RenderTarget& Tiles() const { return tiles_; }

 private:
  RenderTarget reach_;
  RenderTarget tiles_;
};

}  // namespace kiv
