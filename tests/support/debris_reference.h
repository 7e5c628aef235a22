// CPU model of one debris simulation step, piece by piece, for tests that compare the GPU
// step with the rules of the debris. Header only, no GL. Single precision like the shader;
// fields are sampled with exact bilinear filtering (fieldref::sampleLinear), so compare
// with a tolerance wherever a field is read between texels.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "support/field_reference.h"

namespace kiv::debrisref {

using fieldref::Image;
using fieldref::Rgba;
using fieldref::Vec2;

// The hash every random choice comes from: p = fract(p * (123.34, 456.21)); both
// components get dot(p, p + 45.32) added; the result is fract(p.x * p.y).
inline float fractf(float x) { return x - std::floor(x); }

inline float h21(float px, float py) {
  float x = fractf(px * 123.34f);
  float y = fractf(py * 456.21f);
  const float ax = x + 45.32f;
  const float ay = y + 45.32f;
  const float xx = x * ax;
  const float yy = y * ay;
  const float d = xx + yy;
  x += d;
  y += d;
  return fractf(x * y);
}

// One piece, as its four state texels hold it.
struct Piece {
  Vec2 pos, vel;                                   // S0
  float life = 0, grav = 0, ang = 0, spin = 0;     // S1
  float size = 0, sd = 0, spawned = 0, lifeS = 0;  // S2
  float z = 0, vz = 0, tilt = 0, tspd = 0;         // S3

  std::array<Rgba, 4> Texels() const {
    return {Rgba{pos.x, pos.y, vel.x, vel.y}, Rgba{life, grav, ang, spin},
            Rgba{size, sd, spawned, lifeS}, Rgba{z, vz, tilt, tspd}};
  }
  static Piece FromTexels(const Rgba& s0, const Rgba& s1, const Rgba& s2, const Rgba& s3) {
    Piece p;
    p.pos = {s0.r, s0.g};
    p.vel = {s0.b, s0.a};
    p.life = s1.r;
    p.grav = s1.g;
    p.ang = s1.b;
    p.spin = s1.a;
    p.size = s2.r;
    p.sd = s2.g;
    p.spawned = s2.b;
    p.lifeS = s2.a;
    p.z = s3.r;
    p.vz = s3.g;
    p.tilt = s3.b;
    p.tspd = s3.a;
    return p;
  }
};

// The material constants the simulation reads (the render's are left out).
struct SimMaterial {
  float mG, mTau, mInherit, mPop, mSpin, mLife, mSizeMin, mSizeMax, mSpawn, mDrip, mTurb, mSizeBy,
      mRest, mFric, mCollide;
};

// Everything one step reads besides the piece itself.
struct SimWorld {
  const Image* picture = nullptr;  // fxTex
  const Image* phys = nullptr;     // rg body-surface velocity, uv per second
  const Image* mask = nullptr;     // r mask, g small blur, b large blur
  const Image* motion = nullptr;   // r motion history
  bool useMotion = true;
  float dt = 1.0f / 60.0f;
  float amount = 1.0f;
  float inertia = 1.0f;
  float seed = 1.0f;
  float aspect = 1.0f;
  float collide = 1.0f;  // the "Collide" parameter
  float ground = 1.0f;   // the "Ground" parameter
  SimMaterial m{};
};

inline Rgba sampleAt(const Image& image, Vec2 p) { return fieldref::sampleLinear(image, p); }

// Gradient of the mask's large blur, central differences 0.004 apart in uv.
inline Vec2 largeBlurGradient(const Image& mask, Vec2 p) {
  constexpr float e = 0.004f;
  return {sampleAt(mask, {p.x + e, p.y}).b - sampleAt(mask, {p.x - e, p.y}).b,
          sampleAt(mask, {p.x, p.y + e}).b - sampleAt(mask, {p.x, p.y - e}).b};
}

inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// A living piece: drag and gravity, turbulence, the body, the floor, the side walls,
// depth, rotation, ageing and the bounds.
inline Piece advanceLiving(int i, Piece p, const SimWorld& w) {
  const SimMaterial& m = w.m;
  const float fi = static_cast<float>(i);
  const float collide = w.collide * m.mCollide;

  // Drag: the time constant grows with the piece's size relative to the middle size.
  const float middle = 0.5f * (m.mSizeMin + m.mSizeMax);
  const float tau = m.mTau * fieldref::clamp(p.size / std::max(middle, 1e-4f), 0.35f, 2.8f);
  const float k = std::exp(-w.dt / tau);
  const Vec2 terminal{0.0f, -p.grav * tau};
  const Vec2 v0 = p.vel;
  p.vel = terminal + (v0 - terminal) * k;
  const Vec2 kick{h21(fi, w.seed) - 0.5f, h21(w.seed, fi + 5.0f) - 0.5f};
  const float turb = m.mTurb * std::sqrt(w.dt) * 4.0f;
  p.vel = p.vel + Vec2{kick.x * turb / w.aspect, kick.y * turb};
  // The integral of the drag solution over dt, from the velocity before the kick.
  p.pos = p.pos + terminal * w.dt + (v0 - terminal) * (tau * (1.0f - k));

  // The body: pieces near the subject's plane, once clear of their birth.
  const float age = (1.0f - p.life) * m.mLife;
  if (collide > 0.0f && age > 0.08f && std::fabs(p.z) < 0.28f) {
    const Rgba F = sampleAt(*w.mask, p.pos);
    if (F.r > 0.5f) {
      const Vec2 gn = largeBlurGradient(*w.mask, p.pos);
      const Vec2 gP{gn.x / w.aspect, gn.y};  // true proportions
      const float L = fieldref::length(gP);
      if (L > 1e-6f) {
        const Vec2 n = gP * (-1.0f / L);
        const Vec2 vP{p.vel.x * w.aspect, p.vel.y};
        const Rgba body = sampleAt(*w.phys, p.pos);
        const Vec2 bP{body.r * 1.6f * w.aspect, body.g * 1.6f};
        Vec2 vr = vP - bP;
        const float vn = dot(vr, n);
        if (vn < 0.0f) {
          const Vec2 vt = vr - n * vn;
          const float rest = m.mRest * collide;
          const float fric = m.mFric * collide;
          vr = n * (-rest * vn) + vt * (1.0f - fric);
          p.spin += (vt.x * n.y - vt.y * n.x) * 40.0f * fric;
          p.tspd += std::fabs(vn) * 6.0f * fric;
          p.vel = {(bP.x + vr.x) / w.aspect, bP.y + vr.y};
        }
        const float pen = std::max((F.g - 0.5f) * 0.03f, 0.0f) + 0.004f;
        p.pos = p.pos + Vec2{n.x / w.aspect, n.y} * (pen * collide);
      }
    }
  }

  // The floor, for falling pieces only, with the material's own bounce and friction.
  if (w.ground > 0.5f && collide > 0.0f && p.grav > 0.05f) {
    const float floorY = 0.03f + 0.5f * p.size;
    if (p.pos.y < floorY) {
      p.pos.y = floorY;
      if (p.vel.y < 0.0f) {
        p.vel.y = -p.vel.y * m.mRest;
        if (p.vel.y < 0.06f) p.vel.y = 0.0f;
        p.vel.x *= 1.0f - 0.7f * m.mFric;
        p.spin *= 0.4f;
        p.tspd *= 0.3f;
      }
      p.vel.x *= std::exp(-w.dt * 6.0f * m.mFric);
      const float flat = std::floor(p.tilt / 3.14159f + 0.5f) * 3.14159f;
      p.tilt += 0.25f * (flat - p.tilt);
    }
  }

  if (collide > 0.0f) {
    if (p.pos.x < 0.0f && p.vel.x < 0.0f) {
      p.pos.x = 0.0f;
      p.vel.x = -p.vel.x * m.mRest;
    }
    if (p.pos.x > 1.0f && p.vel.x > 0.0f) {
      p.pos.x = 1.0f;
      p.vel.x = -p.vel.x * m.mRest;
    }
  }

  p.vz *= k;
  p.z = fieldref::clamp(p.z + p.vz * w.dt, -1.1f, 3.0f);
  p.ang += p.spin * w.dt;
  p.spin *= std::exp(-w.dt / 1.5f);
  p.tilt += p.tspd * w.dt;
  p.tspd *= std::exp(-w.dt / 2.0f);
  p.life -= w.dt / (m.mLife * p.lifeS);
  if (p.pos.x < -0.2f || p.pos.x > 1.2f || p.pos.y < -0.2f || p.pos.y > 1.35f) p.life = 0.0f;
  return p;
}

// Why a candidate point was turned down, for tests that look at where pieces are born.
struct Candidate {
  Vec2 c;
  Vec2 bodyVelocity;   // physics rg x 1.6
  float speed = 0.0f;  // picture heights per second, true proportions
  Vec2 outward;
  bool qualifies = false;
  bool drip = false;
};

inline Candidate candidate(int i, int k, const SimWorld& w) {
  const float fi = static_cast<float>(i);
  const float fk = static_cast<float>(k);
  Candidate c;
  c.c = {h21(fi * 1.37f + fk, w.seed * 1.1f), h21(fk * 2.11f + fi, w.seed * 1.7f + 3.0f)};
  const Rgba body = sampleAt(*w.phys, c.c);
  c.bodyVelocity = {body.r * 1.6f, body.g * 1.6f};
  c.speed = fieldref::length({c.bodyVelocity.x * w.aspect, c.bodyVelocity.y});
  const float edge = 1.0f - std::fabs(sampleAt(*w.mask, c.c).b - 0.5f) * 2.0f;
  const float motion = w.useMotion ? sampleAt(*w.motion, c.c).r : 1.0f;
  if (edge < 0.35f || motion < 0.3f || sampleAt(*w.picture, c.c).a < 0.6f) return c;
  const Vec2 g = largeBlurGradient(*w.mask, c.c);
  const float gl = fieldref::length(g);
  c.outward = gl > 1e-5f ? g * (-1.0f / gl) : Vec2{};
  c.drip = w.m.mDrip > 0.0f && c.outward.y < -0.55f && c.speed < 0.15f;
  if (c.speed < 0.15f && !c.drip) return c;
  if (c.drip && h21(fi + 3.0f, w.seed * 2.3f) > 0.25f) return c;
  c.qualifies = true;
  return c;
}

inline float spawnChance(const SimWorld& w) {
  return std::min(w.amount * 0.6f * w.m.mSpawn, 0.95f);
}

// A dead piece: the spawn test, and a birth at the first of 24 candidates that qualifies.
inline Piece spawnTest(int i, Piece p, const SimWorld& w) {
  const SimMaterial& m = w.m;
  const float fi = static_cast<float>(i);
  if (!(h21(fi, w.seed) < spawnChance(w))) return p;
  for (int k = 0; k < 24; ++k) {
    const Candidate c = candidate(i, k, w);
    if (!c.qualifies) continue;
    const float hx = h21(fi, w.seed + 7.0f);
    const float hy = h21(fi + 9.0f, w.seed);
    const float hz = h21(w.seed, fi * 3.0f);
    const float hw = h21(w.seed * 0.7f, fi + 11.0f);
    const float strong = fieldref::smoothstep(0.15f, 1.2f, c.speed);
    p.pos = c.c;
    p.z = 0.0f;
    p.life = 1.0f;
    p.ang = 0.0f;
    p.tilt = 0.0f;
    p.spawned = 1.0f;
    const Vec2 inherited = c.bodyVelocity * (m.mInherit * w.inertia);
    if (c.drip) {
      p.vel = {0.0f, -0.05f};
      p.vz = 0.0f;
    } else {
      const float pop = m.mPop * (0.6f + 0.8f * hz) * (0.5f + strong) * w.inertia;
      const Vec2 jitter{(hx - 0.5f) * 0.14f / w.aspect * (0.5f + strong),
                        (hy - 0.5f) * 0.14f * (0.5f + strong)};
      p.vel = inherited + Vec2{c.outward.x * pop / w.aspect, c.outward.y * pop} + jitter;
      p.vz = (hw - 0.5f) * 2.0f * (m.mPop * 1.8f + 0.15f) * (0.4f + strong) * w.inertia;
    }
    p.grav = (m.mG >= 0.0f && m.mG < 0.5f) ? 0.02f + 0.12f * hx : m.mG * (0.8f + 0.4f * hx);
    p.spin = (hy - 0.5f) * 2.0f * m.mSpin * (0.5f + strong);
    p.tspd = (hz - 0.5f) * 2.0f * (m.mSpin * 1.2f + 0.4f) * (0.4f + strong);
    const float middle = 0.5f * (m.mSizeMin + m.mSizeMax);
    const float target = m.mSizeBy >= 0.0f ? m.mSizeMax : m.mSizeMin;
    p.size = fieldref::mix(middle, target, strong * std::fabs(m.mSizeBy)) * (0.65f + 0.7f * hz);
    p.size *= std::exp((hw - 0.5f) * 1.9f);
    p.size = fieldref::clamp(p.size, 0.4f * m.mSizeMin, 2.0f * m.mSizeMax);
    if (!c.drip) {
      const float massK = fieldref::clamp(p.size / std::max(middle, 1e-4f), 0.4f, 2.5f);
      p.vel = (p.vel - inherited) * (1.0f / std::sqrt(massK)) +
              inherited * (0.7f + 0.6f * fractf(hy * 5.3f));
    }
    p.lifeS = 0.6f + 0.8f * fractf(hx * 7.31f + hw);
    p.sd = hx * 97.0f;
    return p;
  }
  return p;
}

// The step of piece i as the four state textures store it afterwards.
inline Piece step(int i, Piece p, const SimWorld& w) {
  p.spawned = 0.0f;
  if (!(p.lifeS > 0.1f)) p.lifeS = 1.0f;
  p = p.life > 0.0f ? advanceLiving(i, p, w) : spawnTest(i, p, w);
  p.life = std::max(p.life, 0.0f);
  return p;
}

}  // namespace kiv::debrisref
