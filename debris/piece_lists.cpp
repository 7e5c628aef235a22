/*
 * Sizes the piece-list targets: the reach target is made once, and the tile target is remade only
 * when the output's tile count changes.
 */
#include "debris/piece_lists.h"

#include "debris/debris_targets.h"

namespace kiv {

bool PieceLists::Prepare(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (!reach_.Exists() && !reach_.Create(kDebrisPieces, 2, GL_RGBA32F)) return false;
  // Rounds up: a 1920 x 1080 output gives 120 x 68 tiles of 16 pixels.
  const int columns = (width + kPieceListTile - 1) / kPieceListTile;
  const int rows = (height + kPieceListTile - 1) / kPieceListTile;
  if (tiles_.Exists() && tiles_.Width() == columns && tiles_.Height() == rows) return true;
  tiles_.Release();
  return tiles_.Create(columns, rows, GL_RGBA32UI);
}

void PieceLists::Release() {
  reach_.Release();
  tiles_.Release();
}

}  // namespace kiv
