#pragma once
// Size, clock and slot rules of the pre, state and echo passes, kept free of GL so
// they can be checked on their own.
#include "framework/size.h"

namespace kiv {

// Echo ring and state pair: the host viewport times `scale` (at least 8 texels a side),
// shrunk to 1920 x 1080 worth of texels when larger.
Size ViewportPassSize(int viewportWidth, int viewportHeight, float scale);

// Pre-pass target. A fixed size (width above 0) wins whatever the output; otherwise
// `preScale` of the render size, never below 720 lines on taller outputs, full render
// size on outputs of 720 lines or less, within max(4096, `maxPixels`) texels.
Size PreTargetSize(int fixedWidth, int fixedHeight, int renderWidth, int renderHeight,
                   float preScale, double maxPixels);

// Ring slot read as echoTex`i`, newest first, given the slot the next capture writes and
// the ring length; names past the ring repeat its oldest slot.
int EchoSlot(int i, int head, int frames);

// A capture refills the whole ring when none was made yet, the clock went back, or more
// than 1.5 s passed since the last one.
bool EchoNeedsRefill(double lastCaptureTime, double time);

// Seconds between captures: an effect's "Delay" parameter (at least 0.02 s) when it has
// one, its own interval otherwise.
float EchoCaptureInterval(bool hasDelay, float delay, float echoInterval);

// One frame of the state clock: fresh (no step yet, the clock went back, or a pause of
// more than a second) restarts at 1/60 s; otherwise the step is clamped to 1/240..1/15 s.
struct StateStep {
  bool fresh = true;
  float dt = 1.0f / 60.0f;
};
StateStep NextStateStep(double lastStateTime, double time);

}  // namespace kiv
