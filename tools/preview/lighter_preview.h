#pragma once
// When the plug-in cannot keep up, the preview offers (or, with --lighten,
// switches to) a lighter preview: half the frame size first, then "Render_Scale"
// 50% as well. Only the preview is lighter: the panel's values, a saved preset
// and the copied command stay as the user set them.
#include <optional>

namespace kiv::preview {

enum class Lightness {
  kFull,       // as chosen
  kHalfSize,   // half the frame size
  kHalfScale,  // half the frame size and "Render_Scale" 50%
};

// The next lighter step; nothing from the lightest.
std::optional<Lightness> Lighter(Lightness lightness);

// The plug-in's rate while playing stays below kSlowFps for kSlowSeconds: the
// preview is too slow to tune by.
class SlowPreviewWatch {
 public:
  static constexpr double kSlowFps = 10.0;
  static constexpr double kSlowSeconds = 3.0;

  // Once per window frame: the steady clock, the plug-in's frames per second
  // over the last second (0: none yet), whether the clock runs in real time.
  // True from the moment the rate has been slow long enough.
  bool Update(double now, double pluginFps, bool playingRealTime);
  // Starts watching afresh (the preview was made lighter, or the offer declined).
  void Reset() { slowSince_.reset(); }

 private:
  std::optional<double> slowSince_;
};

}  // namespace kiv::preview
