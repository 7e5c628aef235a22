#include "framework/extra_pass_sizes.h"

#include <algorithm>
#include <cmath>

#include "framework/frame_math.h"

namespace kiv {
namespace {

constexpr double kViewportPassPixels = 1920.0 * 1080.0;
constexpr int kMinSide = 8;
constexpr int kPreFloorLines = 720;
constexpr double kMinPreBudget = 4096.0;

// Integer nearest to a single-precision product, halves away from zero.
int NearestProduct(int size, float scale) { return Nearest(static_cast<float>(size) * scale); }

// Shrinks (a, b) to about `budget` texels, keeping the aspect.
Size Shrink(Size size, double budget) {
  const double pixels = static_cast<double>(size.width) * static_cast<double>(size.height);
  if (pixels <= budget) return size;
  const double k = 1.0 / std::sqrt(pixels / budget);
  size.width = std::max(kMinSide, static_cast<int>(std::trunc(size.width * k)));
  size.height = std::max(kMinSide, static_cast<int>(std::trunc(size.height * k)));
  return size;
}

}  // namespace

Size ViewportPassSize(int viewportWidth, int viewportHeight, float scale) {
  Size size;
  size.width = std::max(kMinSide, NearestProduct(viewportWidth, scale));
  size.height = std::max(kMinSide, NearestProduct(viewportHeight, scale));
  return Shrink(size, kViewportPassPixels);
}

Size PreTargetSize(int fixedWidth, int fixedHeight, int renderWidth, int renderHeight,
                   float preScale, double maxPixels) {
  if (fixedWidth > 0) return Size{fixedWidth, fixedHeight};
  // The render height only differs from its unfloored value below 16 lines, so comparing
  // it with 720 is the same as comparing the unfloored one.
  const float hr = static_cast<float>(renderHeight);
  float s = preScale;
  if (renderHeight > kPreFloorLines) {
    if (hr * s < static_cast<float>(kPreFloorLines)) s = static_cast<float>(kPreFloorLines) / hr;
  } else if (hr * s < hr) {
    s = 1.0f;
  }
  Size size;
  size.width = std::max(kMinSide, NearestProduct(renderWidth, s));
  size.height = std::max(kMinSide, NearestProduct(renderHeight, s));
  return Shrink(size, std::max(kMinPreBudget, maxPixels));
}

int EchoSlot(int i, int head, int frames) {
  const int n = frames;
  // C++ % truncates, so the inner remainder may be negative; adding n brings it back.
  return (n + (head - std::min(i, n - 1) - 1) % n) % n;
}

bool EchoNeedsRefill(double lastCaptureTime, double time) {
  if (lastCaptureTime < 0.0) return true;
  const double elapsed = time - lastCaptureTime;
  return elapsed < 0.0 || elapsed > 1.5;
}

float EchoCaptureInterval(bool hasDelay, float delay, float echoInterval) {
  return hasDelay ? std::fmax(delay, 0.02f) : echoInterval;
}

StateStep NextStateStep(double lastStateTime, double time) {
  StateStep step;
  const double elapsed = time - lastStateTime;
  if (lastStateTime < 0.0 || elapsed < 0.0 || elapsed > 1.0) return step;
  step.fresh = false;
  // fmax/fmin: a NaN step becomes the shortest one rather than poisoning the state.
  step.dt = static_cast<float>(std::fmin(std::fmax(elapsed, 1.0 / 240.0), 1.0 / 15.0));
  return step;
}

}  // namespace kiv
