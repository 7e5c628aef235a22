#pragma once
// The built-in demo subject: a running figure with a soft alpha edge that crosses
// a transparent frame, so the renderer needs no input file. It moves fast enough
// (about one frame height per second, limbs swinging twice a second) for the
// plug-in's motion, physics and debris to respond.
#include "tools/render/image.h"

namespace kiv::render {

// The subject at `seconds`, straight alpha, top row first. A pure function of
// its arguments, so renders of it repeat bit for bit.
Image DrawDemoSubject(int width, int height, double seconds);

// Seconds the figure takes to cross the frame once; it then enters again.
inline constexpr double kDemoCrossingSeconds = 2.4;

}  // namespace kiv::render
