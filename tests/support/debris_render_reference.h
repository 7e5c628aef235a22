// CPU model of the debris render: one output pixel from the effect's picture, the atlas and
// the 96 pieces, step by step as the render is defined. Header only, no GL. Textures are
// sampled with exact bilinear filtering; compare with a tolerance that covers RGBA8 output
// and the GPU's sub-texel precision.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "debris/debris_material.h"
#include "support/debris_reference.h"

namespace kiv::debrisref {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float dot3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 mix3(Vec3 a, Vec3 b, float t) { return a * (1.0f - t) + b * t; }
inline Vec3 min3(Vec3 a, float m) { return {std::min(a.x, m), std::min(a.y, m), std::min(a.z, m)}; }
inline Vec3 rgbOf(const Rgba& c) { return {c.r, c.g, c.b}; }
inline Rgba rgba(Vec3 v, float a) { return {v.x, v.y, v.z, a}; }

// Un-premultiplied colour, or `d` where there is (almost) no alpha.
inline Vec3 unpm(const Rgba& c, Vec3 d) {
  return c.a > 0.001f ? Vec3{c.r / c.a, c.g / c.a, c.b / c.a} : d;
}

inline float satan(float y, float x) {
  return std::fabs(x) + std::fabs(y) < 1e-20f ? 0.0f : std::atan2(y, x);
}

// GLSL reflect(I, N) = I - 2 dot(N, I) N, only its z is needed.
inline float reflectZ(Vec3 i, Vec3 n) { return i.z - 2.0f * dot3(n, i) * n.z; }

// The inputs renderPixel reads. Every pointer is dereferenced without a check, so all four must be
// set before the call.
struct RenderWorld {
  const Image* picture = nullptr;  // fxTex, premultiplied
  const Image* atlas = nullptr;
  const std::array<Piece, 96>* pieces = nullptr;
  // Scales both the reach test and the one-frame motion blur, so a longer frame gives longer
  // smears.
  float lastDt = 1.0f / 60.0f;
  // Multiplies x so that distances are measured in picture heights and pieces stay round on a wide
  // output.
  float aspect = 1.0f;
  // Drives the twinkle of the glowing shapes and the 1/15-second dropout slots of the square
  // pixels.
  float ptime = 0.0f;
  const DebrisMaterial* m = nullptr;
};

// A piece at z = 0 keeps its size; z = 2 halves it. The 0.35 floor in the loop caps the
// enlargement near z = -2 at about 5.7.
inline constexpr float kCameraDistance = 2.0f;
// Diffuse uses its absolute dot with the normal. Specular reads the z of the reflected ray.
inline const Vec3 kKeyLight{-0.4472f, 0.6202f, 0.6202f};

// The output pixel at `uv` (0..1 over the output), premultiplied.
inline Rgba renderPixel(const RenderWorld& w, Vec2 uv) {
  // f is the picture under this pixel. P and C are the pixel and screen centre in aspect-corrected
  // units. Pieces in front and behind are composited into separate layers, and their glow is
  // summed apart from the colour.
  const DebrisMaterial& m = *w.m;
  const Rgba f = fieldref::sampleLinear(*w.picture, uv);
  const Vec2 P{uv.x * w.aspect, uv.y};
  const Vec2 C{w.aspect * 0.5f, 0.5f};
  Rgba front{}, back{};
  float floorShadow = 0.0f;
  Vec3 glowF, glowB;
  const bool shiny = m.mShape == 1 || m.mShape == 3 || m.mShape == 8;
  // The atlas holds 12 x 8 tiles, one per piece. For example, piece 25 is tile (1, 2), so its
  // centre (0.5, 0.5) samples u = 1.5/12, v = 2.5/8.
  auto atlasAt = [&](int i, Vec2 x) {
    const Vec2 tile{static_cast<float>(i % 12), static_cast<float>(i / 12)};
    return fieldref::sampleLinear(*w.atlas, {(tile.x + x.x) / 12.0f, (tile.y + x.y) / 8.0f});
  };

  // Each piece goes over the layer accumulated so far, so a higher index ends up on top of a lower
  // one.
  for (int i = 0; i < 96; ++i) {
    const Piece& pc = (*w.pieces)[i];
    // Perspective and reach.
    const float persp = kCameraDistance / std::max(kCameraDistance + pc.z, 0.35f);
    // Position and velocity scale about the screen centre with the same perspective factor.
    const Vec2 cp = C + (Vec2{pc.pos.x * w.aspect, pc.pos.y} - C) * persp;
    const Vec2 vP = Vec2{pc.vel.x * w.aspect, pc.vel.y} * persp;
    const float spd = fieldref::length(vP);
    const float sz0 = pc.size * persp;
    // A generous radius covering stretch, expansion, flutter and blur. Pixels outside it skip the
    // piece, which is why the floor shadow is computed first.
    const float ext = sz0 * (1 + m.mStretch * spd * 8) * (1 + m.mExpand) * 1.7f + m.mFlutA * 0.2f +
                      spd * w.lastDt * 1.5f;
    const Vec2 dp0 = P - cp;

    const float hgt = pc.pos.y - 0.03f;
    // Only pieces lower than 0.23 cast a shadow, and only into the bottom 8 % of the output. The
    // shadow is squashed five times vertically, fades by exp(-12 h) with height, and takes the
    // maximum over pieces rather than the sum.
    if (hgt < 0.2f && uv.y < 0.08f) {
      const Vec2 sp{P.x - cp.x, (P.y - 0.03f) * 5.0f};
      floorShadow = std::max(floorShadow, std::exp(-dot(sp, sp) / std::max(sz0 * sz0 * 2, 1e-6f)) *
                                              std::exp(-std::max(hgt, 0.0f) * 12) *
                                              (pc.life >= 0.001f ? 1.0f : 0.0f) * 0.5f);
    }
    if (fieldref::length(dp0) > ext || pc.life <= 0.0f) continue;

    const float age = (1 - pc.life) * m.mLife;
    const float ph = pc.sd;
    // endB rises from 0 to 1 as life falls from 0.5 to 0. Near the end it grows the piece by up to
    // 35 % and turns it into a blob.
    const float endB = 1 - fieldref::smoothstep(0, 0.5f, pc.life);
    const float sz = sz0 * (1 + m.mExpand * (1 - pc.life)) * (1 + 0.35f * endB);

    // Flutter, then one frame of motion blur along the travel.
    Vec2 dp =
        dp0 -
        Vec2{m.mFlutA / std::max(m.mFlutW, 0.001f) * std::sin(m.mFlutW * age + ph), 0.0f} * persp;
    // Blur length in piece sizes. For example, spd 0.6, dt 1/60 and sz 0.01 give 0.5.
    const float blurLen = spd * w.lastDt * 0.5f / std::max(sz, 1e-4f);
    if (spd > 1e-4f && m.mShape != 3 && m.mShape != 6) {
      const Vec2 e = vP * (1.0f / spd);
      // Shrinks the along-travel part of dp by 1/(1 + blurLen), so with blurLen 0.5 the piece
      // looks 1.5 times as long. Drops and streaks skip this because they stretch themselves.
      dp = dp - e * (dot(dp, e) * (1 - 1 / (1 + blurLen)));
    }
    // Snaps the centre to a grid of cell size q. This replaces dp outright, so flutter and blur
    // have no effect here.
    if (m.mQuant > 0.5f) {
      const float q = std::max(sz, 0.004f);
      dp = P - Vec2{(std::floor(cp.x / q) + 0.5f) * q, (std::floor(cp.y / q) + 0.5f) * q};
    }

    const float ang = pc.ang + (m.mFlutW > 0 ? 0.7f * std::sin(m.mFlutW * age + ph * 1.3f) : 0.0f);
    const float tilt =
        pc.tilt + (m.mFlutW > 0 ? 0.9f * std::sin(m.mFlutW * 0.7f * age + ph) : 0.0f);
    const float ct = std::cos(tilt);
    // The x foreshortening is floored at 0.2, or 0.38 for leaves, so an edge-on piece never
    // shrinks to zero width.
    const float fore = std::max(std::fabs(ct), m.mShape == 2 ? 0.38f : 0.2f);
    const float ca = std::cos(ang), sa = std::sin(ang);
    // Rotates dp into the piece's frame and divides by its size, so the outline radius is about 1.
    const Vec2 l = Vec2{ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y} * (1.0f / sz);
    const Vec2 lf{l.x / fore, l.y};

    Vec3 n{ca * std::sin(tilt), sa * std::sin(tilt), ct};
    n = n * (1.0f / std::sqrt(dot3(n, n)));
    // The absolute value lights both faces. A face turned away (ct < 0) is dimmed to 62 %.
    const float dif = std::fabs(dot3(n, kKeyLight));
    const float backside = ct < 0 ? 0.62f : 1.0f;

    // Four picture taps 0.05 heights away, with x divided by aspect so the ring is round. Their
    // mean colour is weighted by coverage plus 0.15, capped at 1.
    const Rgba envS = fieldref::sampleLinear(*w.picture, {uv.x + 0.05f / w.aspect, uv.y}) +
                      fieldref::sampleLinear(*w.picture, {uv.x - 0.05f / w.aspect, uv.y}) +
                      fieldref::sampleLinear(*w.picture, {uv.x, uv.y + 0.05f}) +
                      fieldref::sampleLinear(*w.picture, {uv.x, uv.y - 0.05f});
    const Vec3 env = unpm(envS * 0.25f, {}) * std::min(envS.a * 0.25f + 0.15f, 1.0f);

    // Keeping tile coordinates within 0.02..0.98 holds the bilinear taps inside the piece's tile.
    const Vec2 tuv{fieldref::clamp(lf.x * 0.5f + 0.5f, 0.02f, 0.98f),
                   fieldref::clamp(lf.y * 0.5f + 0.5f, 0.02f, 0.98f)};
    const float r = fieldref::length(lf);
    float mcov = 0, thick = 0, emissive = 0;
    Rgba c{};
    // Any shape index above 8 falls to the square pixel.
    switch (std::min(m.mShape, 8)) {
      case 0: {  // torn outline
        const float th = satan(lf.y, lf.x);
        // The edge radius is 0.72 ± 0.22, varying with angle and the piece seed.
        const float rr =
            0.72f + 0.14f * std::sin(th * 3 + ph) + 0.08f * std::sin(th * 5 + ph * 1.7f);
        mcov = 1 - fieldref::smoothstep(rr - 0.06f, rr, r);
        thick = fieldref::smoothstep(rr - 0.12f - (1 - fore) * 0.25f, rr - 0.04f, r) * 0.35f;
        c = atlasAt(i, tuv);
        break;
      }
      case 1: {  // polygon of 3 to 5 sides
        // Gives 3, 4 or 5 sides. For example, fract 0.5 floors 1.5 to 1, so nn = 4.
        const float nn = 3 + std::floor(fractf(ph * 0.37f) * 3);
        const float th = satan(lf.y, lf.x) + ph;
        const float period = 6.28318f / nn;
        const float wrapped = th - period * std::floor(th / period);
        // Distance to the edge of a polygon with corner radius 1: rp is 1 at a corner and
        // cos(pi/nn) mid-edge, which is 0.707 for a square.
        const float rp = std::cos(3.14159f / nn) / std::cos(wrapped - 3.14159f / nn);
        mcov = 1 - fieldref::smoothstep(0.82f * rp - 0.03f, 0.82f * rp, r);
        thick = fieldref::smoothstep(0.82f * rp - 0.1f - (1 - fore) * 0.35f, 0.82f * rp - 0.02f, r);
        c = atlasAt(i, tuv);
        // The colour is premultiplied, so the rim is lightened in proportion to c.a.
        c.r += 0.3f * thick * c.a;
        c.g += 0.3f * thick * c.a;
        c.b += 0.3f * thick * c.a;
        break;
      }
      case 2: {  // leaf
        // Half-width is 0.42 at lf.y = 0 and tapers to 0 at lf.y = ±1. Beyond that the leaf is cut
        // off.
        const float wd = 0.42f * std::pow(std::max(1 - lf.y * lf.y, 0.0f), 0.7f);
        mcov = (1 - fieldref::smoothstep(wd - 0.05f, wd, std::fabs(lf.x))) *
               (std::fabs(lf.y) <= 1 ? 1.0f : 0.0f);
        thick = fieldref::smoothstep(wd - 0.1f, wd - 0.02f, std::fabs(lf.x)) * 0.25f;
        c = atlasAt(i, tuv);
        const float shade = 0.85f + 0.3f * fieldref::smoothstep(-0.4f, 0.4f, lf.x);
        // A narrow midrib along lf.x = 0, tinted with green strongest.
        const float rib = std::exp(-lf.x * lf.x * 90) * c.a;
        c = {c.r * shade + 0.12f * rib, c.g * shade + 0.14f * rib, c.b * shade + 0.05f * rib, c.a};
        break;
      }
      case 3: {  // clear drop, lit by itself
        // The drop is oriented along its travel. When still it points down.
        const Vec2 e = spd > 1e-4f ? vP * (1.0f / spd) : Vec2{0, -1};
        Vec2 q = Vec2{dot(dp, e), e.x * dp.y - e.y * dp.x} * (1.0f / sz);
        q.x /= 1 + m.mStretch * spd * 8 + blurLen;
        mcov = 1 - fieldref::smoothstep(0.85f, 1.0f, fieldref::length(q));
        const Vec3 body = unpm(atlasAt(i, {0.5f, 0.5f}), {0.6f, 0.6f, 0.6f});
        // The 0.9 scale keeps the rim normal's z at sqrt(0.19) ≈ 0.44, so fr reaches about 0.18
        // there and 0 at the centre.
        const Vec3 nd{q.x * 0.9f, q.y * 0.9f, std::sqrt(std::max(1 - dot(q, q) * 0.81f, 0.0f))};
        const float fr = std::pow(1 - nd.z, 3.0f);
        Vec3 col = mix3(body * 1.05f + Vec3{0.08f, 0.08f, 0.08f},
                        env + body * 0.6f + Vec3{0.25f, 0.25f, 0.25f}, fr);
        const float specular = std::pow(std::max(reflectZ(kKeyLight * -1.0f, nd), 0.0f), 50.0f) * 1.6f;
        col = col + Vec3{specular, specular, specular};
        c = rgba(col, 0.85f + 0.15f * fr);
        break;
      }
      case 4: {  // three soft lobes
        // The two outer lobes circle the centre, in opposite senses, at a rate set by the seed.
        const float rot = age * (0.6f + 0.4f * fractf(ph));
        const Vec2 o1 = Vec2{std::cos(ph + rot), std::sin(ph + rot)} * 0.45f;
        const Vec2 o2 = Vec2{std::cos(ph * 1.7f - rot), std::sin(ph * 1.7f - rot)} * 0.4f;
        mcov = (std::exp(-dot(l, l) * 2.2f) + 0.7f * std::exp(-dot(l - o1, l - o1) * 3) +
                0.6f * std::exp(-dot(l - o2, l - o2) * 3.5f)) *
               0.32f;
        const Vec2 at{fieldref::clamp(l.x * 0.15f + 0.5f, 0.02f, 0.98f),
                      fieldref::clamp(l.y * 0.15f + 0.5f, 0.02f, 0.98f)};
        c = rgba(unpm(atlasAt(i, at), {0.5f, 0.5f, 0.5f}), 1);
        // The glowing share of this shape is taken from the material.
        emissive = m.mAdditive;
        break;
      }
      case 5: {  // glowing point with a cross of rays
        // tw swings between 0.1 and 1. mTwinkle chooses between steady light and full twinkle.
        const float tw = 0.55f + 0.45f * std::sin(w.ptime * (14 + 10 * fractf(ph)) + ph * 5);
        mcov = (std::exp(-dot(l, l) * 14) +
                (std::exp(-std::fabs(l.x) * 22) * std::exp(-l.y * l.y * 1.5f) +
                 std::exp(-std::fabs(l.y) * 22) * std::exp(-l.x * l.x * 1.5f)) *
                    0.5f) *
               fieldref::mix(1, tw, m.mTwinkle);
        const Vec3 white{1, 1, 1};
        c = rgba(mix3(unpm(atlasAt(i, {0.5f, 0.5f}), white), white, 0.35f) * 1.6f, 1);
        emissive = 1;
        break;
      }
      case 6: {  // streak cooling from white to red
        const Vec2 e = spd > 1e-4f ? vP * (1.0f / spd) : Vec2{0, 1};
        const Vec2 q = Vec2{dot(dp, e), e.x * dp.y - e.y * dp.x} * (1.0f / sz);
        // q.x runs along travel. Coverage fades in from -1 to -0.2 of len behind the centre and
        // ends 0.3 ahead.
        const float len = 1 + m.mStretch * spd * 14 + blurLen;
        const float along = fieldref::clamp(q.x / len, -1, 0.3f);
        mcov = std::exp(-q.y * q.y * 6) * fieldref::smoothstep(-1, -0.2f, along) *
               (1 - fieldref::smoothstep(0, 0.3f, q.x / len));
        mcov *= fieldref::mix(1, 0.7f + 0.3f * std::sin(w.ptime * 30 + ph * 7), m.mTwinkle);
        // Over the piece's lifetime the colour moves up to 60 % of the way toward red.
        const float cool = fieldref::smoothstep(0, 1, age / std::max(m.mLife, 0.001f));
        const Vec3 hot =
            mix3(unpm(atlasAt(i, {0.5f, 0.5f}), {1, 0.7f, 0.3f}), {1, 0.95f, 0.8f}, 0.4f) * 1.8f;
        c = rgba(mix3(hot, {1, 0.35f, 0.08f}, cool * 0.6f), 1);
        emissive = 1;
        break;
      }
      case 7: {  // round grain
        mcov = 1 - fieldref::smoothstep(0.7f, 1, fieldref::length(l));
        c = rgba(unpm(atlasAt(i, {0.5f, 0.5f}), {0.7f, 0.7f, 0.7f}) *
                     (0.8f + 0.4f * h21(static_cast<float>(i), 3)),
                 1);
        break;
      }
      default: {  // square pixel, absent in 18 % of 1/15-second slots
        // A skipped piece leaves this pixel entirely for the slot. Its floor shadow was already
        // taken.
        if (h21(static_cast<float>(i), std::floor(w.ptime * 15)) < 0.18f) continue;
        const Vec2 lq = dp * (1.0f / sz);
        // Uses dp, not the rotated l, so squares stay axis-aligned. Chebyshev distance gives a
        // hard square of half-size 0.7, with a darkened band from 0.55.
        const float s = std::max(std::fabs(lq.x), std::fabs(lq.y));
        mcov = s <= 0.7f ? 1.0f : 0.0f;
        thick = s >= 0.55f ? 0.4f : 0.0f;
        c = atlasAt(i, {fieldref::clamp(lq.x * 0.5f + 0.5f, 0.02f, 0.98f),
                        fieldref::clamp(lq.y * 0.5f + 0.5f, 0.02f, 0.98f)});
        break;
      }
    }

    // Lighting of the shapes that neither glow nor light themselves.
    if (emissive < 0.5f && m.mShape != 3) {
      const Vec3 alb = unpm(c, {0.5f, 0.5f, 0.5f});
      // Light from the picture's bottom strip, weighted by exp(-10 h) with the piece's height
      // above 0.03.
      const float nearFloor = std::exp(-std::max(pc.pos.y - 0.03f, 0.0f) * 10);
      const Vec3 floorBounce =
          unpm(fieldref::sampleLinear(*w.picture, {uv.x, 0.04f}), env) * (0.25f * nearFloor);
      // Ambient 0.34 plus diffuse 0.8, 45 % of the environment, and the floor bounce, all tinted
      // by the albedo.
      Vec3 col = alb * ((0.34f + 0.8f * dif) * backside) + env * alb * 0.45f + floorBounce * alb;
      col = mix3(col, col * 0.55f, thick);
      if (shiny) {
        const float specular = std::pow(std::max(reflectZ(kKeyLight * -1.0f, n), 0.0f), 40.0f) * 0.8f;
        col = col + Vec3{specular, specular, specular};
      }
      // The colour is capped at 1 before it is premultiplied again by the shape's alpha.
      c = rgba(min3(col, 1.0f) * c.a, c.a);
    }
    // Per-piece brightness from 0.72 to 1.28, taken from the seed.
    const float variety = 0.72f + 0.56f * fractf(ph * 3.17f);
    c = {c.r * variety, c.g * variety, c.b * variety, c.a};

    if (m.mShape == 4) {
      const float grow = 1 + m.mExpand * (1 - pc.life);
      // Coverage is divided by the growth in area as the puff expands.
      mcov /= grow * grow;
    } else if (m.mShape == 5) {
      mcov += 0.18f / (1 + dot(l, l) * 10);
    }
    const float blob = std::exp(-r * r * 1.6f) * 0.85f;
    // At endB = 1 the coverage is (min(mcov, blob) + 0.35 blob) × 0.15.
    mcov = fieldref::mix(mcov, std::min(mcov, blob) + blob * 0.35f, endB) * (1 - 0.85f * endB);

    const float dz = pc.z;
    // Depth away from z = 0 removes up to 21 % of coverage. Pieces behind (dz > 0) are also
    // darkened by up to 45 %.
    const float dof = fieldref::clamp(std::fabs(dz) * 0.35f, 0, 0.6f);
    mcov *= 1 - dof * 0.35f;
    if (dz > 0) {
      const float dim = 1 - fieldref::clamp(dz * 0.18f, 0, 0.45f);
      c = {c.r * dim, c.g * dim, c.b * dim, c.a};
    }
    // Fades out over the last 30 % of life and thins long blurs.
    mcov *= fieldref::smoothstep(0, 0.3f, pc.life) / (1 + blurLen * 0.3f);
    if (mcov <= 0.001f) continue;
    // Pieces with z between -0.05 and 0 count as behind the picture.
    const bool inFront = dz < -0.05f;
    // The emissive share is summed without order into a glow layer. Only the remainder is
    // composited with over.
    if (emissive > 0) {
      const Vec3 glow = rgbOf(c) * (mcov * emissive);
      if (inFront) {
        glowF = glowF + glow;
      } else {
        glowB = glowB + glow;
      }
      c = c * (1 - emissive);
    }
    c = c * mcov;
    if (inFront) {
      front = c + front * (1 - c.a);
    } else {
      back = c + back * (1 - c.a);
    }
  }

  // The glow layer's alpha is its brightest channel, capped at 1, so it can be composited like a
  // premultiplied colour.
  auto glowLayer = [](Vec3 g) { return rgba(g, fieldref::clamp(std::max({g.x, g.y, g.z}), 0, 1)); };
  // Back to front: the back pieces with their glow, then the floor shadow beneath them, then the
  // picture over both, then the front pieces and their glow over everything.
  Rgba behind = back + glowLayer(glowB) * (1 - back.a);
  behind = behind + Rgba{0, 0, 0, floorShadow} * (1 - behind.a);
  const Rgba res = f + behind * (1 - f.a);
  const Rgba infront = front + glowLayer(glowF) * (1 - front.a);
  Rgba o = infront + res * (1 - infront.a);
  // Alpha is clamped to 0..1 and each channel to at most alpha, so the result stays a valid
  // premultiplied colour.
  o.a = fieldref::clamp(o.a, 0, 1);
  return {fieldref::clamp(o.r, 0, o.a), fieldref::clamp(o.g, 0, o.a), fieldref::clamp(o.b, 0, o.a),
          o.a};
}

}  // namespace kiv::debrisref
