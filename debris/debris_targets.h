#pragma once
// The per-instance debris targets: the four piece-state textures S0..S3 (96 x 1 RGBA32F,
// one texel per piece) and the picture atlas (12 x 8 tiles of 32 x 32, RGBA8), each
// twice, advancing on one shared ping-pong index.
#include "framework/render_target.h"

namespace kiv {

inline constexpr int kDebrisPieces = 96;
inline constexpr int kDebrisStateTextures = 4;
inline constexpr int kAtlasColumns = 12;
inline constexpr int kAtlasRows = 8;
inline constexpr int kAtlasTile = 32;
inline constexpr int kAtlasWidth = kAtlasColumns * kAtlasTile;
inline constexpr int kAtlasHeight = kAtlasRows * kAtlasTile;

struct DebrisTargets {
  RenderTarget state[kDebrisStateTextures][2];
  RenderTarget atlas[2];
  // Names the read halves of all five pairs; persists through re-creation.
  int read = 0;

  RenderTarget& ReadState(int s) { return state[s][read]; }
  RenderTarget& WriteState(int s) { return state[s][read ^ 1]; }
  const RenderTarget& ReadState(int s) const { return state[s][read]; }
  RenderTarget& ReadAtlas() { return atlas[read]; }
  RenderTarget& WriteAtlas() { return atlas[read ^ 1]; }
  const RenderTarget& ReadAtlas() const { return atlas[read]; }
  void Flip() { read ^= 1; }

  bool AllExist() const;
  // Creates all ten, cleared to transparent black: every piece starts dead. When one
  // cannot be made none is kept, so the next attempt starts from nothing again.
  bool Create();
  void Release();
};

}  // namespace kiv
