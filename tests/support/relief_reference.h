// CPU versions of the relief lighting functions (vol3D, vol3DPM, rimTube3, make3DPM) written
// from their formulas, for tests that compare the shader library's results with them. Header
// only, no GL; single precision like the shaders.
//
// The functions read the world through a Scene: the mask field (sampled linearly and clamped
// to the picture, as `field` does), the body velocity, the input picture, and the
// `resolution` and `time` uniforms.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

#include "support/field_reference.h"
#include "support/sorvaneth_reference.h"

namespace kiv::reliefref {

using fieldref::Image;
using fieldref::Rgba;
using fieldref::Vec2;

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator+(Vec3 a, float s) { return {a.x + s, a.y + s, a.z + s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 mix(Vec3 a, Vec3 b, float t) { return a * (1.0f - t) + b * t; }
inline Vec3 grey(float v) { return {v, v, v}; }

// The library's calls go through the safe-math wrappers: a zero vector normalises to
// (0, 0, 1), pow never sees a base below 1e-30, smoothstep with equal edges is a step.
inline Vec3 normalize(Vec3 v) {
  const float l = std::sqrt(dot(v, v));
  return l > 1e-20f ? v * (1.0f / l) : Vec3{0.0f, 0.0f, 1.0f};
}
inline float safePow(float x, float y) { return std::pow(std::max(x, 1e-30f), y); }
inline float smoothstep(float a, float b, float x) { return sorvanethref::smoothstepf(a, b, x); }
inline float clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float luma(Vec3 c) { return dot(c, {0.299f, 0.587f, 0.114f}); }
inline Vec3 reflect(Vec3 i, Vec3 n) { return i - n * (2.0f * dot(n, i)); }
inline Rgba over(Rgba top, Rgba under) {
  const float k = 1.0f - top.a;
  return {top.r + under.r * k, top.g + under.g * k, top.b + under.b * k, top.a + under.a * k};
}
inline Vec3 rgb(const Rgba& c) { return {c.r, c.g, c.b}; }
inline Rgba premultiplied(Vec3 c, float a) { return {c.x * a, c.y * a, c.z * a, a}; }
// Straight colour of a premultiplied one, black at alpha `floor` or below.
inline Vec3 straight(const Rgba& c, float floor = 1e-4f) {
  return c.a > floor ? rgb(c) * (1.0f / c.a) : Vec3{};
}

struct Scene {
  const Image* field = nullptr;  // r mask, g small blur, b large blur, a luma
  Vec2 fieldTexel;
  std::function<Vec2(Vec2)> bodyVel;  // physField.rg at a uv
  std::function<Rgba(Vec2)> srcPM;    // the premultiplied input at a uv
  Vec2 resolution{1.0f, 1.0f};
  float time = 0.0f;

  Rgba F(Vec2 p) const { return fieldref::sampleLinear(*field, fieldref::clamp01(p)); }
};

// The field around uv, two field texels apart, and the slopes the lights use.
struct Slopes {
  Rgba F;
  Vec2 body;  // of a height made of 65 % wide blur and 35 % small blur
  Vec2 luma;  // image relief, only inside the subject (mask 0.2 and up)
  Vec2 mask;  // the crisp silhouette edge
};

inline Slopes slopesAt(const Scene& s, Vec2 uv) {
  const Vec2 e = s.fieldTexel * 2.0f;
  const Rgba F = s.F(uv);
  const Rgba x1 = s.F(uv + Vec2{e.x, 0.0f}), x0 = s.F(uv - Vec2{e.x, 0.0f});
  const Rgba y1 = s.F(uv + Vec2{0.0f, e.y}), y0 = s.F(uv - Vec2{0.0f, e.y});
  auto height = [](const Rgba& f) { return 0.65f * f.b + 0.35f * f.g; };
  const float inside = F.r >= 0.2f ? 1.0f : 0.0f;
  return {F,
          {height(x1) - height(x0), height(y1) - height(y0)},
          {(x1.a - x0.a) * inside, (y1.a - y0.a) * inside},
          {x1.r - x0.r, y1.r - y0.r}};
}

// Volume shading of a straight colour, normalised so that a flat field changes nothing.
inline Vec3 vol3D(const Scene& s, Vec3 col, Vec2 uv, float amt) {
  if (amt <= 0.001f) return col;
  const Slopes g = slopesAt(s, uv);
  const Vec3 n = normalize({-(7.0f * g.body.x + 1.2f * g.mask.x + 1.8f * g.luma.x),
                            -(7.0f * g.body.y + 1.2f * g.mask.y + 1.8f * g.luma.y), 1.0f});
  const Vec3 light = normalize({-0.45f, 0.55f, 0.7f});
  const Vec3 half = normalize(light + Vec3{0.0f, 0.0f, 1.0f});
  const float flatD = 0.3f + light.z;
  const float flatS = safePow(half.z, 40.0f);
  const float dif = (0.3f + clamp(dot(n, light), 0.0f, 1.0f)) / flatD;
  const float rim = safePow(1.0f - clamp(n.z, 0.0f, 1.0f), 1.6f);
  const float spc = std::max(safePow(clamp(dot(n, half), 0.0f, 1.0f), 40.0f) - flatS, 0.0f);
  const float ao = 1.0f - g.F.b < 0.02f ? 1.0f : 0.55f + 0.45f * smoothstep(0.0f, 0.6f, g.F.b);
  const Vec3 lit = col * (dif * ao) + (col * 0.6f + 0.4f) * (rim * 0.7f) + grey(spc * 0.55f);
  return mix(col, lit, amt * smoothstep(0.02f, 0.25f, g.F.r + 0.5f * g.F.g));
}

inline Rgba vol3DPM(const Scene& s, Rgba pm, Vec2 uv, float amt) {
  return premultiplied(vol3D(s, straight(pm), uv, amt), pm.a);
}

// A lit tube along the iso-line cb of the wide blur.
inline Rgba rimTube3(const Scene& s, Vec2 uv, float width, Vec3 c0, Vec3 c1, Vec3 hi, float gloss,
                     float inset, float lumpy) {
  if (width <= 0.001f) return {};
  const float hw = 0.05f + 0.14f * width;
  const float cb = 0.5f + 0.2f * inset;
  const Vec2 pp{uv.x * s.resolution.x / s.resolution.y, uv.y};
  const float nz =
      (sorvanethref::fbm2({7.0f * pp.x, 7.0f * pp.y + 0.1f * s.time}) - 0.5f) * lumpy * 1.2f;
  const float b = s.F(uv).b;
  const float w = 1.0f - std::fabs(b - cb) / hw + nz;
  if (w <= 0.0f) return {};
  const Vec2 e = s.fieldTexel * 1.5f;
  auto away = [&](Vec2 p) { return std::fabs(s.F(p).b - cb); };
  const float wx = away(uv + Vec2{e.x, 0.0f}) - away(uv - Vec2{e.x, 0.0f});
  const float wy = away(uv + Vec2{0.0f, e.y}) - away(uv - Vec2{0.0f, e.y});
  const float prof = std::sqrt(clamp(w, 0.0f, 1.0f));
  const float tilt = 5.0f / std::max(prof, 0.2f) / hw;
  const Vec3 n = normalize({wx * tilt + 0.6f * nz, wy * tilt + 0.6f * nz, 1.0f});
  const Vec3 light = normalize({-0.4f, 0.6f, 0.7f});
  const float df = std::max(dot(n, light), 0.0f);
  const float sp = safePow(std::max(dot(reflect(light * -1.0f, n), {0.0f, 0.0f, 1.0f}), 0.0f),
                           20.0f + 60.0f * gloss);
  const float fr = safePow(1.0f - n.z, 2.0f);
  const Vec3 col =
      mix(c0, c1, df) * (0.45f + 0.7f * df) + hi * (sp * (0.4f + gloss)) + c1 * (fr * 0.35f);
  return premultiplied(col, smoothstep(0.0f, 0.15f, w));
}

// Central difference of field channel ch over 1.5 texels, in field units per uv.
inline Vec2 fieldGrad(const Scene& s, Vec2 p, int ch) {
  const Vec2 e = s.fieldTexel * 1.5f;
  auto at = [&](Vec2 q) {
    const Rgba f = s.F(q);
    const float c[4] = {f.r, f.g, f.b, f.a};
    return c[ch];
  };
  return {(at(p + Vec2{e.x, 0.0f}) - at(p - Vec2{e.x, 0.0f})) / (2.0f * e.x),
          (at(p + Vec2{0.0f, e.y}) - at(p - Vec2{0.0f, e.y})) / (2.0f * e.y)};
}

// The studio relief of a finished premultiplied picture: lit dome and image relief, a tube
// of the effect's own colours along the outline, and a drop and a contact shadow.
inline Rgba make3DPM(const Scene& s, Rgba fx, Vec2 uv, float relief, float edge, float shadow) {
  const Slopes g = slopesAt(s, uv);
  const Vec3 n = normalize({-(7.5f * g.body.x + 2.2f * g.luma.x) * relief,
                            -(7.5f * g.body.y + 2.2f * g.luma.y) * relief, 1.0f});
  const Vec3 c = straight(fx);
  const float cm = std::max({c.x, c.y, c.z});
  const Vec3 hue = cm > 1e-3f ? c * (1.0f / cm) : grey(1.0f);

  const Vec2 bv = s.bodyVel(uv) * 1.6f;
  const Vec3 view{0.0f, 0.0f, 1.0f};
  const Vec3 key = normalize({-0.45f - 0.5f * bv.x, 0.62f - 0.5f * bv.y, 0.62f});
  const Vec3 back = normalize({0.75f, 0.25f, -0.35f});
  const Vec3 fill = normalize({0.5f, -0.3f, 0.8f});

  const float dk = std::max(dot(n, key), 0.0f);
  const float df = std::max(dot(n, fill), 0.0f);
  const float wrapR = clamp((dot(n, back) + 0.55f) / 1.55f, 0.0f, 1.0f);
  const float fres = safePow(1.0f - std::max(n.z, 0.0f), 2.5f);
  const Vec3 keyHalf = normalize(key + view);
  const float coat = safePow(std::max(dot(n, keyHalf), 0.0f), 110.0f);
  const float broad = safePow(std::max(dot(n, keyHalf), 0.0f), 14.0f);
  const float ao = fieldref::mix(0.55f, 1.0f, smoothstep(0.45f, 0.92f, g.F.b));

  Vec3 lit =
      c * (Vec3{1.0f, 0.96f, 0.9f} * dk + Vec3{0.75f, 0.85f, 1.0f} * (df * 0.28f) + 0.4f) * ao +
      Vec3{1.0f, 0.97f, 0.92f} * (0.95f * coat + 0.18f * broad) +
      mix(Vec3{0.65f, 0.8f, 1.0f}, hue, 0.65f) * (fres * wrapR * 0.9f);
  lit = {1.0f - std::exp(-1.7f * lit.x), 1.0f - std::exp(-1.7f * lit.y),
         1.0f - std::exp(-1.7f * lit.z)};
  lit = mix(grey(luma(lit)), lit, 1.18f);
  const Rgba r = premultiplied(mix(c, lit, clamp(1.1f * relief, 0.0f, 1.0f)), fx.a);

  const Vec2 gw = fieldGrad(s, uv, 2);
  const float gl = fieldref::length(gw);
  const Vec2 inw = gl > 1e-3f ? gw * (0.015f / gl) : Vec2{};
  const Rgba s4 = s.srcPM(uv + inw);
  const Vec3 tint = fx.a > 0.25f ? c : (s4.a > 1e-3f ? straight(s4, 0.0f) : grey(0.6f));
  const Rgba tube =
      rimTube3(s, uv, edge, tint * 0.3f, tint * 1.15f + 0.05f, grey(1.0f), 0.9f, 0.35f, 0.55f);
  const Rgba res = over(tube, r);

  const float sh = 0.55f * smoothstep(0.05f, 0.55f, s.F(uv + Vec2{-0.02f, 0.032f}).b) +
                   0.35f * smoothstep(0.3f, 0.6f, s.F(uv + Vec2{-0.004f, 0.006f}).b);
  return over(res, {0.0f, 0.0f, 0.0f, clamp(sh * shadow, 0.0f, 0.9f) * (1.0f - res.a)});
}

}  // namespace kiv::reliefref
