// The input stabilisation's alpha, written from its description alone, for one
// row of pixels through a subject moving across the picture: how the previous
// result is followed (a floor from "Edge_Smooth" and the frame step, all of a
// change of 0.45 or more), two warm-up frames, and an RGBA8 pair that stores
// each result rounded to the nearest 1/255. Header only, no GL, double
// precision: what it shows belongs to the method, not to a shader.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace kiv::trailmodel {

inline double Smoothstep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// What an 8-bit channel keeps of a value.
inline double Stored8(double value) {
  return std::round(std::clamp(value, 0.0, 1.0) * 255.0) / 255.0;
}

// The blend floor: 1 - (0.9 E)^(60 x frame step).
inline double BlendFloor(double edgeSmooth, double frameStep) {
  return 1.0 - std::pow(0.9 * edgeSmooth, 60.0 * frameStep);
}

// The share of this frame's alpha taken where the previous result held `previous`.
inline double Follow(double current, double previous, double floor) {
  return std::clamp(floor + Smoothstep(0.1, 0.45, std::fabs(current - previous)), 0.0, 1.0);
}

// The stored alpha of each pixel of a row after frames 0 .. lastFrame at `fps`;
// inputAlpha(x, seconds) is the input's alpha (8-bit, straight from the picture).
inline std::vector<double> StabilisedRow(int width, double edgeSmooth, double fps, int lastFrame,
                                         const std::function<double(int, double)>& inputAlpha) {
  std::vector<double> stored(static_cast<std::size_t>(width), 0.0);
  double frameStep = 1.0 / 60.0;  // no previous frame yet
  for (int frame = 0; frame <= lastFrame; ++frame) {
    const double floor = BlendFloor(edgeSmooth, frameStep);
    const bool warm = frame >= 2;  // two frames after the pair was made
    for (int x = 0; x < width; ++x) {
      const double current = Stored8(inputAlpha(x, frame / fps));
      double& previous = stored[static_cast<std::size_t>(x)];
      const double alpha =
          warm ? previous + (current - previous) * Follow(current, previous, floor) : current;
      previous = Stored8(alpha);
    }
    frameStep = std::clamp(1.0 / fps, 1.0 / 240.0, 1.0 / 15.0);
  }
  return stored;
}

}  // namespace kiv::trailmodel
