/*
 * Pure helpers that turn the host viewport, the Render_Scale option and the host clock into sizes,
 * scales and time steps for one frame. RenderScale picks a fixed factor or AutoRenderScale, and
 * RenderSize applies it. FrameStep, TimeDecay and StabilisationFloor convert rates given per
 * sixtieth of a second to the actual step.
 */
#include "framework/frame_math.h"

#include <algorithm>
#include <cmath>

namespace kiv {
namespace {

// The automatic scale caps the main pass at the pixel count of 3840 x 2160...
constexpr double kAutoPixelBudget = 3840.0 * 2160.0;
// ...but only once that saves enough to pay for the final upscale.
constexpr double kAutoScaleBelow = 0.92;
constexpr double kBigOutputPixels = 4000000.0;
constexpr int kMinSize = 16;

}  // namespace

// std::lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int Nearest(double x) { return static_cast<int>(std::lround(x)); }

float UsableValue(float value, float minimum, float maximum, float fallback) {
  // std::clamp would pass NaN through unchanged, so NaN is caught first.
  if (std::isnan(value)) return fallback;
  return std::clamp(value, minimum, maximum);
}

int FieldHeight(int viewportWidth, int viewportHeight) {
  const double w = std::max(1, viewportWidth);
  const double h = std::max(1, viewportHeight);
  return std::max(kMinSize, Nearest(kFieldWidth * h / w));
}

float AutoRenderScale(int viewportWidth, int viewportHeight) {
  const double pixels = static_cast<double>(viewportWidth) * static_cast<double>(viewportHeight);
  // An empty or one-pixel viewport keeps full scale and avoids dividing by zero.
  if (pixels <= 1.0) return 1.0f;
  const double s = std::sqrt(kAutoPixelBudget / pixels);
  // For 7680 x 4320 this gives sqrt(8294400 / 33177600) = 0.5. For 4096 x 2160 it gives about
  // 0.968, which is not below 0.92, so the scale stays 1.0.
  return s < kAutoScaleBelow ? static_cast<float>(s) : 1.0f;
}

float RenderScale(float renderScaleValue, int viewportWidth, int viewportHeight) {
  // The option value is rounded to an index; "Auto" and any unknown index fall through to the
  // automatic scale.
  switch (Nearest(renderScaleValue)) {
    case kScaleFull:
      return 1.0f;
    case kScale75:
      return 0.75f;
    case kScale50:
      return 0.5f;
    default:
      return AutoRenderScale(viewportWidth, viewportHeight);
  }
}

Size RenderSize(int viewportWidth, int viewportHeight, float scale) {
  const float w = static_cast<float>(viewportWidth) * scale;
  const float h = static_cast<float>(viewportHeight) * scale;
  return {std::max(kMinSize, Nearest(w)), std::max(kMinSize, Nearest(h))};
}

bool BigOutput(bool genericInertia, Size render) {
  return genericInertia &&
         static_cast<double>(render.width) * static_cast<double>(render.height) > kBigOutputPixels;
}

Size StabInputSize(int hardwareWidth, int hardwareHeight, float scale, Size render) {
  Size size{std::max(1, hardwareWidth), std::max(1, hardwareHeight)};
  // Only on the scaled route is the hardware size capped at the render size.
  if (scale < kScaledRouteBelow) {
    size.width = std::min(size.width, render.width);
    size.height = std::min(size.height, render.height);
  }
  return size;
}

float FrameStep(double lastPhysicsTime, double hostTime) {
  // !(last < host) also catches equal times and NaN. Those cases, like the first call, get 1/60 s.
  if (lastPhysicsTime < 0.0 || !(lastPhysicsTime < hostTime)) return 1.0f / 60.0f;
  return static_cast<float>(std::clamp(hostTime - lastPhysicsTime, 1.0 / 240.0, 1.0 / 15.0));
}

float BarClock::Advance(float phase) {
  // A drop of more than half a bar means the phase wrapped. Going from 0.95 to 0.05 adds one, so
  // the result keeps rising, to counter + 0.05.
  if (previousPhase - 0.5f > phase) counter += 1.0f;
  previousPhase = phase;
  return counter + phase;
}

float StabilisationFloor(float edgeSmooth, float frameStep) {
  // With edgeSmooth 0.8 at a 1/60 s step this is 1 - 0.72 = 0.28; at 1/30 s it is 1 - 0.72^2 =
  // 0.4816.
  return 1.0f - std::pow(0.9f * edgeSmooth, 60.0f * frameStep);
}

float TimeDecay(float perSixtieth, float frameStep) {
  // A per-sixtieth value of 0.92 at a 1/30 s step gives 0.92^2 = 0.8464. The clamp to 0.999 keeps
  // every value below 1.
  return std::pow(std::clamp(perSixtieth, 0.0f, 0.999f), 60.0f * frameStep);
}

}  // namespace kiv
