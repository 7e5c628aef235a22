#pragma once
// The arithmetic of one frame that needs no GL: field and render sizes, the render
// scale, the physics step, the bar clock, the stabilisation floor and the warm-up
// counters of the temporal passes.
#include "framework/size.h"

namespace kiv {

// Every analysis field is this many texels wide, whatever the output.
inline constexpr int kFieldWidth = 480;

// Integer nearest to x, halves going away from zero.
int Nearest(double x);

// A slider's value as the framework's own passes use it: within minimum .. maximum (the
// nearest end beyond them, infinities included) and `fallback` for NaN. Hosts may send
// any float; the passes that keep history would otherwise carry a NaN or an overflow
// from one frame into every later one.
float UsableValue(float value, float minimum, float maximum, float fallback);

// 480 x fieldHeight keeps the output's aspect; at least 16 rows.
int FieldHeight(int viewportWidth, int viewportHeight);

// "Render_Scale" option indices.
enum RenderScaleOption { kScaleAuto = 0, kScaleFull = 1, kScale75 = 2, kScale50 = 3 };

// Scale of the main pass from the "Render_Scale" value (any index but Full, 75% and
// 50% selects the automatic rule) and the host viewport.
float RenderScale(float renderScaleValue, int viewportWidth, int viewportHeight);
// The automatic rule alone: outputs above about 1.18 x 3840 x 2160 render at that
// pixel count, smaller ones at full size.
float AutoRenderScale(int viewportWidth, int viewportHeight);
// Below this the main pass renders off-screen and is upscaled.
inline constexpr float kScaledRouteBelow = 0.999f;

// The viewport times the scale, at least 16 x 16.
Size RenderSize(int viewportWidth, int viewportHeight, float scale);

// Outputs above 4,000,000 pixels low-pass the inertia once at field size.
bool BigOutput(bool genericInertia, Size render);

// Size of the stabilised input: the input's hardware size, capped by the render size
// when the main pass renders below full size.
Size StabInputSize(int hardwareWidth, int hardwareHeight, float scale, Size render);

// Seconds of this frame's physics step: the host-time advance clamped to
// 1/240 .. 1/15, or 1/60 without a usable previous time (below 0 means none).
float FrameStep(double lastPhysicsTime, double hostTime);

// Counts bar-phase wraps; a fall of more than half a bar is a new bar.
struct BarClock {
  float counter = 0.0f;
  float previousPhase = 0.0f;
  // Once per frame; returns the frame's beatClock (bars + phase).
  float Advance(float phase);
};

// Share of the new value the stabilisations take at least per frame:
// 1 - (0.9 E)^(60 x frameStep), so the smoothing is the same at any frame rate.
float StabilisationFloor(float edgeSmooth, float frameStep);

// A factor kept per sixtieth of a second, turned into the factor for one frame.
float TimeDecay(float perSixtieth, float frameStep);

// A temporal pass ignores its history for two frames after it became invalid.
struct WarmUp {
  int count = 2;
  void Restart() { count = 2; }
  float Warm() const { return count <= 0 ? 1.0f : 0.0f; }
  void CountDown() {
    if (count > 0) --count;
  }
};

}  // namespace kiv
