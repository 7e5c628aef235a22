// CPU model of the torn-strip effect, in single precision like the shaders, so GL tests can
// predict the pre-pass table and output pixels. Covers the settings GL tests use: "Volume_3D",
// "Studio_3D" and the motion reveal off, and no inertia displacement (the effect then reads
// the undisplaced pixel centre, uv = (x + 0.5, y + 0.5) / size).
//
// Precision: the edge wobble and the paper grain hash large arguments, where a one-ulp
// difference between a GPU and this model changes the hash. Measured on llvmpipe: edges agree
// within 1e-4 at "Tear" 0 but drift up to 0.006 at "Tear" 0.7, and rim pixels differ by up to
// 0.03. So compare edges and strip membership at "Tear" 0 and away from the edges
// (nearestEdgePixels), and give rim pixels (rimFree false) a loose tolerance or skip them.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

namespace kiv::sorvanethref {

constexpr int kTableWidth = 4096;
constexpr int kTableRows = 20;
constexpr int kMaxStrips = 10;

struct Vec2 {
  float x;
  float y;
};

struct Rgba {
  float r;
  float g;
  float b;
  float a;
};

// ---- GLSL built-ins and the common library's pieces the effect uses, as GLSL defines them.

inline float fract(float v) { return v - std::floor(v); }
inline float mixf(float a, float b, float t) { return a * (1.0f - t) + b * t; }
inline float clampf(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

// The guarded smoothstep every shader call is rewritten to.
inline float smoothstepf(float a, float b, float x) {
  const float d = b - a;
  const float t = std::fabs(d) < 1e-20f ? (x < a ? 0.0f : 1.0f) : clampf((x - a) / d, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

inline float luma(float r, float g, float b) { return r * 0.299f + g * 0.587f + b * 0.114f; }

inline float hash11(float p) {
  p = fract(p * 0.1031f);
  p = p * (p + 33.33f);
  p = p * (p + p);
  return fract(p);
}

inline float hash21(Vec2 p) {
  float qx = fract(p.x * 0.1031f);
  float qy = fract(p.y * 0.1031f);
  float qz = fract(p.x * 0.1031f);
  const float d = qx * (qy + 33.33f) + qy * (qz + 33.33f) + qz * (qx + 33.33f);
  qx += d;
  qy += d;
  qz += d;
  return fract((qx + qy) * qz);
}

inline float vnoise(Vec2 p) {
  const float ix = std::floor(p.x), iy = std::floor(p.y);
  const float fx = fract(p.x), fy = fract(p.y);
  const float ux = fx * fx * (3.0f - 2.0f * fx);
  const float uy = fy * fy * (3.0f - 2.0f * fy);
  const float lo = mixf(hash21({ix, iy}), hash21({ix + 1.0f, iy}), ux);
  const float hi = mixf(hash21({ix, iy + 1.0f}), hash21({ix + 1.0f, iy + 1.0f}), ux);
  return mixf(lo, hi, uy);
}

inline float fbm2(Vec2 p) {
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  float sum = 0.0f, a = 0.5f;
  for (int k = 0; k < 5; ++k) {
    sum += a * vnoise(p);
    const Vec2 r{c * p.x - s * p.y, s * p.x + c * p.y};  // rot2( 0.5 ) * p
    p = {r.x * 2.03f + 11.7f, r.y * 2.03f + 11.7f};
    a *= 0.5f;
  }
  return sum / 0.96875f;
}

inline Rgba safePM(Rgba c) {
  if (!std::isfinite(c.r) || !std::isfinite(c.g) || !std::isfinite(c.b) || !std::isfinite(c.a))
    return {0.0f, 0.0f, 0.0f, 0.0f};
  const float a = clampf(c.a, 0.0f, 1.0f);
  return {std::fmin(clampf(c.r, 0.0f, 1.0f), a), std::fmin(clampf(c.g, 0.0f, 1.0f), a),
          std::fmin(clampf(c.b, 0.0f, 1.0f), a), a};
}

// ---- The effect.

// floor( Strips + 0.5 ): 4.4 draws four strips, 4.5 five.
inline float stripCount(float strips) { return std::floor(strips + 0.5f); }

// Height of edge i out of n edges at x in 0..1 (edge 2k lower, 2k + 1 upper edge of strip k).
inline float bnd(float i, float n, float x, float tear) {
  return (i + 0.15f + 0.7f * hash11(3.7f * i)) / n * 0.8f + 0.1f +
         (fbm2({30.0f * x, 7.0f * i}) - 0.5f) * 0.035f * tear;
}

// The pre-pass target: every row holds one edge sampled at x = c / 4095.
class EdgeTable {
 public:
  EdgeTable(float strips, float tear) : texels_(static_cast<size_t>(kTableWidth) * kTableRows) {
    const float n = stripCount(strips);
    for (int r = 0; r < kTableRows; ++r)
      for (int c = 0; c < kTableWidth; ++c)
        texels_[index(c, r)] =
            bnd(static_cast<float>(r), 2.0f * n, static_cast<float>(c) / 4095.0f, tear);
  }

  // A table read back from the GPU, one value per texel, row by row.
  explicit EdgeTable(std::vector<float> texels) : texels_(std::move(texels)) {}

  float texel(int c, int r) const { return texels_[index(c, r)]; }

  // bndT: linear between the two samples around x, read unfiltered.
  float edgeAt(int row, float x) const {
    const float f = clampf(x, 0.0f, 1.0f) * 4095.0f;
    const float x0 = std::fmin(std::floor(f), 4094.0f);
    const int c = static_cast<int>(x0);
    return mixf(texel(c, row), texel(c + 1, row), f - x0);
  }

 private:
  static size_t index(int c, int r) { return static_cast<size_t>(r) * kTableWidth + c; }
  std::vector<float> texels_;
};

struct StripHit {
  int si = -1;      // -1: the pixel is in no strip
  float y0 = 0.0f;  // lower edge
  float y1 = 0.0f;  // upper edge, already raised by 0.06
};

// Which strip covers uv; strips overlap and the highest index wins.
inline StripHit stripAt(const EdgeTable& table, float strips, Vec2 uv) {
  const float n = stripCount(strips);
  StripHit hit;
  for (int i = 0; i < kMaxStrips && static_cast<float>(i) < n; ++i) {
    const float a0 = table.edgeAt(2 * i, uv.x);
    const float a1 = table.edgeAt(2 * i + 1, uv.x) + 0.06f;
    if (a0 < uv.y && uv.y < a1) hit = {i, a0, a1};
  }
  return hit;
}

// The value compared with "Show"; the draw changes every 2 / Speed seconds.
inline float flickerHash(int si, float time, float speed) {
  return hash11(5.1f * static_cast<float>(si) + std::floor(time * speed * 0.5f));
}

inline bool stripVisible(int si, float time, float speed, float show) {
  return flickerHash(si, time, speed) <= show;
}

// Sideways offset of strip si in uv; with "Speed" 0 it is fixed at sin( 2.3 si ) times the
// strip's own amplitude.
inline float slideOffset(int si, float time, float speed, float slide) {
  const float fs = static_cast<float>(si);
  return std::sin(time * speed + 2.3f * fs) * slide * 0.25f * (hash11(fs) - 0.5f) * 2.0f;
}

// The strip's content is drawn only between its ends at 0.02 and 0.98 of its own x.
inline bool insideStripEnds(float xl) { return xl > 0.02f && xl < 0.98f; }

// Rim amount from the pixel distances ed (to the lower or upper edge) and edx (to an end).
inline float torn(float ed, float edx, float tear, float uvx, int si) {
  const float lo = 2.0f + 5.0f * tear * fbm2({80.0f * uvx, static_cast<float>(si)});
  return 1.0f - smoothstepf(lo, 4.0f + 6.0f * tear, std::fmin(ed, edx));
}

// Parameter values the predictor reads, at their published defaults.
struct Settings {
  float strips = 4.0f;
  float tear = 0.5f;
  float slide = 0.5f;
  float speed = 0.5f;
  float mono = 1.0f;
  float show = 0.8f;
  float background = 0.0f;
  float mix = 1.0f;
  float time = 0.0f;
  float width = 1.0f;   // resolution.x
  float height = 1.0f;  // resolution.y
};

// Where a pixel falls: its strip, and whether the strip's content is drawn there.
struct StripPixel {
  StripHit hit;
  bool drawn = false;  // the strip is shown and uv lies between its slid ends
  float xl = 0.0f;     // x inside the strip's own content
  float ed = 0.0f;     // pixels to the strip's lower or upper edge (when drawn)
  float edx = 0.0f;    // pixels to the strip's left or right end (when drawn)
};

inline StripPixel locate(const EdgeTable& table, const Settings& s, Vec2 uv) {
  StripPixel p;
  p.hit = stripAt(table, s.strips, uv);
  if (p.hit.si < 0 || !stripVisible(p.hit.si, s.time, s.speed, s.show)) return p;
  p.xl = uv.x - slideOffset(p.hit.si, s.time, s.speed, s.slide);
  if (!insideStripEnds(p.xl)) return p;
  p.drawn = true;
  p.ed = std::fmin(uv.y - p.hit.y0, p.hit.y1 - uv.y) * s.height;
  p.edx = std::fmin(p.xl - 0.02f, 0.98f - p.xl) * s.width;
  return p;
}

// True where the pixel has no paper rim at all, whatever the rim's ragged inner border does.
inline bool rimFree(const StripPixel& p, float tear) {
  return !p.drawn || std::fmin(p.ed, p.edx) >= 4.0f + 6.0f * tear;
}

// Pixels from uv to the nearest edge any strip is tested against (upper edges raised by 0.06):
// membership is only certain well away from all of them.
inline float nearestEdgePixels(const EdgeTable& table, const Settings& s, Vec2 uv) {
  const float n = stripCount(s.strips);
  float nearest = 1e30f;
  for (int i = 0; i < kMaxStrips && static_cast<float>(i) < n; ++i) {
    nearest = std::fmin(nearest, std::fabs(uv.y - table.edgeAt(2 * i, uv.x)));
    nearest = std::fmin(nearest, std::fabs(uv.y - (table.edgeAt(2 * i + 1, uv.x) + 0.06f)));
  }
  return nearest * s.height;
}

// Output pixel (premultiplied) at uv. srcPM( Vec2 ) -> Rgba is the premultiplied input as the
// shader samples it (linear filtering, clamped to the picture); fieldG( Vec2 ) -> float is the
// mask field's small-blur channel.
template <class SrcPM, class FieldG>
Rgba predictPixel(const EdgeTable& table, const Settings& s, Vec2 uv, SrcPM srcPM, FieldG fieldG) {
  float cr = 0.0f, cg = 0.0f, cb = 0.0f, al = 0.0f;
  const StripPixel p = locate(table, s, uv);
  if (p.drawn) {
    const Rgba in = srcPM(Vec2{p.xl, uv.y});
    if (in.a > 1e-4f) {
      cr = in.r / in.a;
      cg = in.g / in.a;
      cb = in.b / in.a;
    }
    const float grey = luma(cr, cg, cb);
    cr = mixf(cr, grey, s.mono);
    cg = mixf(cg, grey, s.mono);
    cb = mixf(cb, grey, s.mono);

    const float t = torn(p.ed, p.edx, s.tear, uv.x, p.hit.si);
    const float aspect = s.width / std::fmax(s.height, 1.0f);
    const float paper = 0.93f * (0.9f + 0.1f * fbm2({200.0f * (uv.x * aspect), 200.0f * uv.y}));
    cr = mixf(cr, paper, t);
    cg = mixf(cg, paper, t);
    cb = mixf(cb, paper, t);

    al = std::fmax(std::fmax(in.a, t * smoothstepf(0.4f, 0.7f, fieldG(uv))), s.background);
  }

  // finish(): blend with the straight input by "Mix", then premultiply.
  const Rgba o = srcPM(uv);
  float orr = 0.0f, og = 0.0f, ob = 0.0f;
  if (o.a > 1e-4f) {
    orr = o.r / o.a;
    og = o.g / o.a;
    ob = o.b / o.a;
  }
  const float r = mixf(orr, clampf(cr, 0.0f, 1.0f), s.mix);
  const float g = mixf(og, clampf(cg, 0.0f, 1.0f), s.mix);
  const float b = mixf(ob, clampf(cb, 0.0f, 1.0f), s.mix);
  const float aa = mixf(o.a, clampf(al, 0.0f, 1.0f), s.mix);
  return safePM({r * aa, g * aa, b * aa, aa});
}

}  // namespace kiv::sorvanethref
