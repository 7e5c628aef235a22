#include "tools/render/demo_subject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kiv::render {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Vec {
  double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// Direction of a limb at `angle` from straight down, positive swinging forward.
Vec Limb(double angle) { return {std::sin(angle), -std::cos(angle)}; }

// A rounded segment; all lengths are in frame heights.
struct Capsule {
  Vec a, b;
  double radius;
  int part;  // 0 body, 1 head, 2 near limbs, 3 far limbs
};

double Distance(const Capsule& c, Vec p) {
  const Vec ab = c.b - c.a, ap = p - c.a;
  const double length2 = Dot(ab, ab);
  const double h = length2 > 0.0 ? std::clamp(Dot(ap, ab) / length2, 0.0, 1.0) : 0.0;
  const Vec d = ap - ab * h;
  return std::sqrt(Dot(d, d)) - c.radius;
}

double Smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// The figure's pose at time t: a running cycle, with the hip at `hip`.
std::vector<Capsule> Pose(double t, Vec hip) {
  const double stride = 2.0 * kPi * 2.1 * t;  // 2.1 strides per second
  const double lean = 0.22;
  const Vec neck = hip + Limb(kPi - lean) * 0.23;
  std::vector<Capsule> parts;
  parts.push_back({hip, neck, 0.058, 0});
  parts.push_back({neck + Vec{0.035, 0.085}, neck + Vec{0.035, 0.085}, 0.068, 1});
  for (int side = 0; side < 2; ++side) {
    const double phase = stride + side * kPi;
    const int part = side == 0 ? 2 : 3;
    const double thigh = 0.75 * std::sin(phase);
    const double knee = thigh - 0.25 - 1.1 * std::max(0.0, std::sin(phase - 1.3));
    const Vec kneeAt = hip + Limb(thigh) * 0.17;
    parts.push_back({hip, kneeAt, 0.038, part});
    parts.push_back({kneeAt, kneeAt + Limb(knee) * 0.17, 0.03, part});
    const double upper = -0.85 * std::sin(phase);
    const Vec shoulder = neck + Limb(lean) * 0.02;
    const Vec elbow = shoulder + Limb(upper) * 0.12;
    parts.push_back({shoulder, elbow, 0.03, part});
    parts.push_back({elbow, elbow + Limb(upper + 1.5) * 0.11, 0.025, part});
  }
  return parts;
}

// Straight colour of a part at p (frame heights), 0..1.
void Shade(int part, Vec p, double depth, double rgb[3]) {
  static const double kBase[4][3] = {
      {0.95, 0.42, 0.18}, {0.98, 0.80, 0.62}, {0.90, 0.25, 0.45}, {0.55, 0.18, 0.42}};
  // Diagonal bands give the strips and the mask something to show.
  const double band = 0.5 + 0.5 * std::sin(60.0 * (p.y + 0.35 * p.x));
  const double light = 0.72 + 0.28 * std::clamp(depth / 0.04, 0.0, 1.0);
  for (int c = 0; c < 3; ++c) {
    const double tint = part == 1 ? kBase[1][c] : kBase[part][c] * (0.85 + 0.15 * band);
    rgb[c] = std::clamp(tint * light, 0.0, 1.0);
  }
}

}  // namespace

Image DrawDemoSubject(int width, int height, double seconds) {
  Image image(width, height);
  if (image.Empty()) return image;
  const double aspect = static_cast<double>(width) / height;
  const double pixel = 1.0 / height;
  const double edge = std::max(0.012, 2.0 * pixel);  // soft alpha edge, a few pixels wide

  // Enter at the left, leave at the right, enter again; at t = 0 the figure is
  // already a quarter of the way across.
  const double margin = 0.35;
  const double span = aspect + 2.0 * margin;
  const double travel =
      std::fmod(seconds / kDemoCrossingSeconds + (0.25 * aspect + margin) / span, 1.0);
  const double across = (travel < 0.0 ? travel + 1.0 : travel) * span - margin;
  const double bob = 0.025 * std::fabs(std::sin(2.0 * kPi * 2.1 * seconds));
  const std::vector<Capsule> parts = Pose(seconds, Vec{across, 0.40 + bob});

  const int left = std::max(0, static_cast<int>(std::floor((across - margin) * height)));
  const int right = std::min(width, static_cast<int>(std::ceil((across + margin) * height)));
  for (int row = 0; row < height; ++row) {
    std::uint8_t* out = image.Row(row);
    const double y = 1.0 - (row + 0.5) * pixel;
    for (int column = left; column < right; ++column) {
      const Vec p{(column + 0.5) * pixel, y};
      double nearest = 1e9;
      int part = 0;
      // The part nearest the pixel colours it; the union of all parts is the shape.
      for (const Capsule& capsule : parts) {
        const double d = Distance(capsule, p);
        if (d < nearest) {
          nearest = d;
          part = capsule.part;
        }
      }
      const double alpha = 1.0 - Smoothstep(-edge, edge, nearest);
      if (alpha <= 0.0) continue;
      double rgb[3];
      Shade(part, p, -nearest, rgb);
      std::uint8_t* px = out + column * 4;
      for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(std::lround(rgb[c] * 255.0));
      px[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0));
    }
  }
  return image;
}

}  // namespace kiv::render
