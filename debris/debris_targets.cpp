/*
 * Creates, checks and releases the ten debris targets: four state pairs of 96 x 1 RGBA32F and one
 * atlas pair of 384 x 256 RGBA8. The read index is never reset here, so it carries over when the
 * targets are created again.
 */
#include "debris/debris_targets.h"

namespace kiv {

bool DebrisTargets::AllExist() const {
  for (int half = 0; half < 2; ++half) {
    for (const auto& pair : state) {
      if (!pair[half].Exists()) return false;
    }
    if (!atlas[half].Exists()) return false;
  }
  return true;
}

bool DebrisTargets::Create() {
  Release();
  bool created = true;
  // Once created is false, the loop and the chained && stop any further target from being made.
  for (int half = 0; half < 2 && created; ++half) {
    for (auto& pair : state) {
      created = created && pair[half].Create(kDebrisPieces, 1, GL_RGBA32F);
    }
    created = created && atlas[half].Create(kAtlasWidth, kAtlasHeight, GL_RGBA8);
  }
  if (!created) {
    Release();
    return false;
  }
  // Clearing waits until all ten exist.
  for (int half = 0; half < 2; ++half) {
    for (auto& pair : state) pair[half].Clear();
    atlas[half].Clear();
  }
  return true;
}

void DebrisTargets::Release() {
  for (int half = 0; half < 2; ++half) {
    for (auto& pair : state) pair[half].Release();
    atlas[half].Release();
  }
}

}  // namespace kiv
