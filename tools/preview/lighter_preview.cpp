#include "tools/preview/lighter_preview.h"

namespace kiv::preview {

std::optional<Lightness> Lighter(Lightness lightness) {
  switch (lightness) {
    case Lightness::kFull:
      return Lightness::kHalfSize;
    case Lightness::kHalfSize:
      return Lightness::kHalfScale;
    case Lightness::kHalfScale:
      return std::nullopt;
  }
  return std::nullopt;
}

bool SlowPreviewWatch::Update(double now, double pluginFps, bool playingRealTime) {
  // Paused, stepping or frame by frame the plug-in's pace is not the point; and
  // before the first frames there is no rate to judge.
  if (!playingRealTime || pluginFps <= 0.0 || pluginFps >= kSlowFps) {
    slowSince_.reset();
    return false;
  }
  if (!slowSince_) slowSince_ = now;
  return now - *slowSince_ >= kSlowSeconds;
}

}  // namespace kiv::preview
