// CPU versions of the analysis-field passes, texel by texel, for tests that
// compare GPU output with the formulas. Header only, no GL.
//
// Everything is single precision like the shaders. Sampling follows GL_LINEAR
// with GL_CLAMP_TO_EDGE but without the GPU's limited sub-texel precision, and
// images hold full floats where the GPU stores RGBA8 or RGBA16F: compare with
// a tolerance that covers the target's format.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kiv::fieldref {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
};

struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

// ---- GLSL built-ins, with GLSL semantics -----------------------------------

inline float clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

inline float mix(float x, float y, float a) { return x * (1.0f - a) + y * a; }

inline Vec2 mix(Vec2 x, Vec2 y, float a) { return {mix(x.x, y.x, a), mix(x.y, y.y, a)}; }

inline Rgba mix(Rgba x, Rgba y, Rgba a) {
  return {mix(x.r, y.r, a.r), mix(x.g, y.g, a.g), mix(x.b, y.b, a.b), mix(x.a, y.a, a.a)};
}

inline float smoothstep(float e0, float e1, float x) {
  const float t = clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

inline float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline Vec2 operator*(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

inline Rgba operator+(Rgba a, Rgba b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline Rgba operator*(Rgba a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }

// Luminance weights used by every field pass.
inline float luminance(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

// On the colour as stored (premultiplied where the texture is).
inline float luminance(const Rgba& c) { return luminance(c.r, c.g, c.b); }

// ---- Textures ----------------------------------------------------------------

// A texture as the GPU sees it: row 0 is the bottom row (v = 0).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<Rgba> texels;

  Image() = default;
  Image(int w, int h, Rgba fill = {})
      : width(w),
        height(h),
        texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

  Rgba& at(int x, int y) { return texels[static_cast<std::size_t>(y) * width + x]; }
  const Rgba& at(int x, int y) const { return texels[static_cast<std::size_t>(y) * width + x]; }

  // Fetch with clamp-to-edge addressing.
  const Rgba& fetch(int x, int y) const {
    return at(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
  }

  // uv of the centre of texel (x, y): where a full-target pass evaluates it.
  Vec2 centre(int x, int y) const {
    return {(static_cast<float>(x) + 0.5f) / static_cast<float>(width),
            (static_cast<float>(y) + 0.5f) / static_cast<float>(height)};
  }
};

// texture() on a GL_LINEAR, GL_CLAMP_TO_EDGE texture without mipmaps.
inline Rgba sampleLinear(const Image& img, Vec2 uv) {
  const float x = uv.x * static_cast<float>(img.width) - 0.5f;
  const float y = uv.y * static_cast<float>(img.height) - 0.5f;
  const float x0f = std::floor(x);
  const float y0f = std::floor(y);
  const float fx = x - x0f;
  const float fy = y - y0f;
  const int x0 = static_cast<int>(x0f);
  const int y0 = static_cast<int>(y0f);
  const Rgba bottom = mix(img.fetch(x0, y0), img.fetch(x0 + 1, y0), Rgba{fx, fx, fx, fx});
  const Rgba top = mix(img.fetch(x0, y0 + 1), img.fetch(x0 + 1, y0 + 1), Rgba{fx, fx, fx, fx});
  return mix(bottom, top, Rgba{fy, fy, fy, fy});
}

inline Vec2 clamp01(Vec2 p) { return {clamp(p.x, 0.0f, 1.0f), clamp(p.y, 0.0f, 1.0f)}; }

// ---- Mask pass ---------------------------------------------------------------

// The float uniform maskMode taken as an integer: int(maskMode + 0.5), so 1.6
// acts as 2 and 0.4 as 0. Values other than 1 and 2 behave as 0.
inline int maskModeIndex(float maskMode) { return static_cast<int>(maskMode + 0.5f); }

struct MaskSample {
  float mask = 0.0f;       // mask value of the sample
  float lumaAlpha = 0.0f;  // straight luminance times alpha
};

// One premultiplied input sample of the mask pass.
inline MaskSample maskSample(const Rgba& c, float maskMode, float lumaKey) {
  float sr = 0.0f, sg = 0.0f, sb = 0.0f;
  if (c.a > 1e-4f) {
    sr = c.r / c.a;
    sg = c.g / c.a;
    sb = c.b / c.a;
  }
  const float y = luminance(sr, sg, sb);
  float v;
  switch (maskModeIndex(maskMode)) {
    case 2:
      v = 1.0f;
      break;
    case 1:
      v = smoothstep(lumaKey - 0.04f, lumaKey + 0.04f, y) * (c.a >= 1e-4f ? 1.0f : 0.0f);
      break;
    default:
      v = c.a;
      break;
  }
  return {v, y * c.a};
}

// Mask pass output at field uv: (coverage, 0, 0, luminance x alpha).
inline Rgba maskTexel(const Image& input, Vec2 uv, Vec2 fieldTexel, Vec2 maxUV, float maskMode,
                      float lumaKey) {
  const Vec2 o = fieldTexel * 0.25f;
  const Vec2 offsets[4] = {{-o.x, -o.y}, {o.x, -o.y}, {-o.x, o.y}, {o.x, o.y}};
  float m = 0.0f, l = 0.0f;
  for (const Vec2& off : offsets) {
    const Rgba c = sampleLinear(input, clamp01(uv + off) * maxUV);
    const MaskSample s = maskSample(c, maskMode, lumaKey);
    m += s.mask;
    l += s.lumaAlpha;
  }
  return {m / 4.0f, 0.0f, 0.0f, l / 4.0f};
}

// ---- Blur passes -------------------------------------------------------------

// Soft mask: taps i = -4..4, one texel apart (sigma 2 texels).
inline float smallBlurWeight(int i) { return std::exp(-static_cast<float>(i * i) / 8.0f); }

// Wide mask: taps i = -7..7, three texels apart (sigma 4 taps).
inline float largeBlurWeight(int i) { return std::exp(-static_cast<float>(i * i) / 32.0f); }

// Blur pass output; dir is one texel along the pass's axis, passIndex 0
// (horizontal: r into g and b) or 1 (vertical: g into g, b into b).
inline Rgba blurTexel(const Image& src, Vec2 uv, Vec2 dir, float passIndex) {
  const Rgba c = sampleLinear(src, uv);
  const bool horizontal = passIndex < 0.5f;
  float gs = 0.0f, ws = 0.0f;
  for (int i = -4; i <= 4; ++i) {
    const float w = smallBlurWeight(i);
    const Rgba s = sampleLinear(src, uv + dir * static_cast<float>(i));
    gs += w * (horizontal ? s.r : s.g);
    ws += w;
  }
  float gl = 0.0f, wl = 0.0f;
  for (int i = -7; i <= 7; ++i) {
    const float w = largeBlurWeight(i);
    const Rgba s = sampleLinear(src, uv + dir * (3.0f * static_cast<float>(i)));
    gl += w * (horizontal ? s.r : s.b);
    wl += w;
  }
  return {c.r, gs / ws, gl / wl, c.a};
}

// Applies one pass over a whole image (every texel at its centre).
template <typename TexelFn>
inline Image runPass(int width, int height, TexelFn&& texelAt) {
  Image out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.at(x, y) = texelAt(out.centre(x, y));
  return out;
}

// ---- Time-based decay and frame step -------------------------------------------

// A factor kept per sixtieth of a second, turned into the factor for one
// frame step: clamp(perSixtieth, 0, 0.999) ^ (60 x frameStep).
inline float timeDecay(float perSixtieth, float frameStep) {
  return std::pow(clamp(perSixtieth, 0.0f, 0.999f), 60.0f * frameStep);
}

// Seconds of the physics step from the last physics time (below 0 = none)
// and the host time.
inline float physicsFrameStep(double lastPhysicsTime, double hostTime) {
  if (lastPhysicsTime < 0.0 || !(lastPhysicsTime < hostTime)) return static_cast<float>(1.0 / 60.0);
  return static_cast<float>(std::clamp(hostTime - lastPhysicsTime, 1.0 / 240.0, 1.0 / 15.0));
}

// ---- Motion field --------------------------------------------------------------

// Luminance change at which raw motion starts: 0.14 at sensitivity 0, 0.012 at 1.
inline float motionThreshold(float sens) { return mix(0.14f, 0.012f, sens); }

inline float motionRaw(float currentLuma, float previousLuma, float sens, float warm) {
  const float thr = motionThreshold(sens);
  return smoothstep(thr, thr * 2.5f + 0.02f, std::fabs(currentLuma - previousLuma)) * warm;
}

// Motion pass output at field uv; prev is the previous motion field.
inline Rgba motionTexel(const Image& input, const Image& prev, Vec2 uv, Vec2 fieldTexel, Vec2 maxUV,
                        float sens, float decay, float warm) {
  const Vec2 o = fieldTexel * 0.25f;
  const Vec2 offsets[4] = {{-o.x, -o.y}, {o.x, -o.y}, {-o.x, o.y}, {o.x, o.y}};
  float lc = 0.0f;
  for (const Vec2& off : offsets) lc += luminance(sampleLinear(input, clamp01(uv + off) * maxUV));
  lc /= 4.0f;
  const Rgba p = sampleLinear(prev, uv);
  const float raw = motionRaw(lc, p.b, sens, warm);
  const float nb = (sampleLinear(prev, uv + Vec2{fieldTexel.x, 0.0f}).r +
                    sampleLinear(prev, uv - Vec2{fieldTexel.x, 0.0f}).r +
                    sampleLinear(prev, uv + Vec2{0.0f, fieldTexel.y}).r +
                    sampleLinear(prev, uv - Vec2{0.0f, fieldTexel.y}).r) /
                   4.0f;
  const float trail = std::max(raw, mix(p.r, nb, 0.5f) * decay);
  return {trail, raw, lc, 1.0f};
}

// ---- Motion history ------------------------------------------------------------

// The history pass's thr uniform from "Motion_Sens".
inline float historyThreshold(float sens) { return 0.14f - 0.11f * sens; }

inline bool historyChanged(const Rgba& c, const Rgba& d, float thr) {
  const float diff = std::max(std::fabs(luminance(c) - luminance(d)), std::fabs(c.a - d.a) * 0.8f);
  return diff >= thr;
}

// Raw motion from the number of changed positions (0..9) around a texel.
inline float historyRaw(int changed, float warm) {
  return smoothstep(2.5f, 5.0f, static_cast<float>(changed)) * warm;
}

// History pass output at uv; texel = (1/aw, 1/ah).
inline Rgba historyTexel(const Image& cur, const Image& prev, const Image& hist, Vec2 uv,
                         Vec2 texel, float thr, float decay, float warm) {
  int n = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const Vec2 q = uv + Vec2{static_cast<float>(i), static_cast<float>(j)} * texel;
      if (historyChanged(sampleLinear(cur, q), sampleLinear(prev, q), thr)) ++n;
    }
  const float raw = historyRaw(n, warm);
  const float hb = 0.5f * sampleLinear(hist, uv).r +
                   0.125f * (sampleLinear(hist, uv + Vec2{2.0f * texel.x, 0.0f}).r +
                             sampleLinear(hist, uv - Vec2{2.0f * texel.x, 0.0f}).r +
                             sampleLinear(hist, uv + Vec2{0.0f, 2.0f * texel.y}).r +
                             sampleLinear(hist, uv - Vec2{0.0f, 2.0f * texel.y}).r);
  const float trail = std::max(raw, hb * decay);
  return {trail, raw, 0.0f, 1.0f};
}

// ---- Physics -------------------------------------------------------------------

constexpr float kSpringStiffness = 101.0f;  // natural frequency sqrt(101) / 2pi, about 1.6 Hz
constexpr float kSpringDampingRatio = 0.35f;
constexpr float kDisplacementLimit = 0.08f;
constexpr float kAccelerationLimit = 6.0f;

inline float springDamping() { return 2.0f * kSpringDampingRatio * std::sqrt(kSpringStiffness); }

// Weighted Lucas-Kanade sums over the 5 x 5 window.
struct FlowSums {
  float xx = 0.0f;
  float xy = 0.0f;
  float yy = 0.0f;
  float xt = 0.0f;
  float yt = 0.0f;
};

struct Flow {
  Vec2 vn;             // measured velocity after clamping and the noise gate
  float trust = 0.0f;  // smoothstep(20, 200, trace) x warm
};

inline Flow solveFlow(const FlowSums& s, float warm) {
  const float tr = s.xx + s.yy;
  const float lambda = 0.02f * tr + 0.001f;
  const float det = (s.xx + lambda) * (s.yy + lambda) - s.xy * s.xy;
  const float inv = 1.0f / std::max(det, 1e-6f);
  Vec2 vn{-((s.yy + lambda) * s.xt - s.xy * s.yt) * inv,
          -((s.xx + lambda) * s.yt - s.xy * s.xt) * inv};
  vn = {clamp(vn.x, -4.0f, 4.0f), clamp(vn.y, -4.0f, 4.0f)};
  vn = vn * smoothstep(0.03f, 0.09f, length(vn));
  return {vn, smoothstep(20.0f, 200.0f, tr) * warm};
}

// Tracked signal: mostly the soft mask, a quarter luminance.
inline float physicsSignal(const Rgba& field) { return 0.75f * field.g + 0.25f * field.a; }

inline FlowSums flowSums(const Image& field, const Image& physV, Vec2 uv, Vec2 e, float dt) {
  auto sig = [&](Vec2 p) { return physicsSignal(sampleLinear(field, p)); };
  FlowSums s;
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i) {
      const Vec2 q = uv + Vec2{static_cast<float>(i), static_cast<float>(j)} * e * 1.5f;
      const float gx = (sig(q + Vec2{e.x, 0.0f}) - sig(q - Vec2{e.x, 0.0f})) / (2.0f * e.x);
      const float gy = (sig(q + Vec2{0.0f, e.y}) - sig(q - Vec2{0.0f, e.y})) / (2.0f * e.y);
      const Rgba pv = sampleLinear(physV, q);
      const float t = (sig(q) - (0.75f * pv.b + 0.25f * pv.a)) / dt;
      const float w = std::exp(-static_cast<float>(i * i + j * j) * 0.25f);
      s.xx += gx * gx * w;
      s.xy += gx * gy * w;
      s.yy += gy * gy * w;
      s.xt += gx * t * w;
      s.yt += gy * t * w;
    }
  return s;
}

// Body velocity from the neighbours' mean (nbr), the texel's previous
// velocity and the measured flow; decays at 1.5/s inside the body (soft mask
// 0.7 and up), 4/s outside (0.3 and below).
inline Vec2 bodyVelocity(Vec2 nbr, Vec2 prevVel, const Flow& flow, float softMask, float dt,
                         float warm) {
  const float inside = smoothstep(0.3f, 0.7f, softMask);
  const float keep = std::exp(-dt * mix(4.0f, 1.5f, inside));
  return mix(mix(nbr, prevVel, 0.35f) * keep, flow.vn, flow.trust * 0.6f) * warm;
}

struct SpringStep {
  Vec2 acceleration;  // body acceleration, clamped per component to -6..6
  Vec2 velocity;      // spring velocity (physVTex.rg before warm)
  Vec2 displacement;  // spring displacement (physField.ba before warm), within -0.08..0.08
};

// One semi-implicit Euler step of the spring driven by the body's change of
// velocity from prevVel to vel.
inline SpringStep springStep(Vec2 prevVel, Vec2 vel, Vec2 prevDisplacement, Vec2 prevSpringVel,
                             float dt, float inertia) {
  const float k = kSpringStiffness;
  const float c = springDamping();
  SpringStep out;
  out.acceleration = {clamp((vel.x - prevVel.x) / dt, -kAccelerationLimit, kAccelerationLimit),
                      clamp((vel.y - prevVel.y) / dt, -kAccelerationLimit, kAccelerationLimit)};
  auto axis = [&](float d, float v, float a) {
    return v + (-k * d - c * v - a * 3.0f * inertia) * dt;
  };
  out.velocity = {axis(prevDisplacement.x, prevSpringVel.x, out.acceleration.x),
                  axis(prevDisplacement.y, prevSpringVel.y, out.acceleration.y)};
  out.displacement = {
      clamp(prevDisplacement.x + out.velocity.x * dt, -kDisplacementLimit, kDisplacementLimit),
      clamp(prevDisplacement.y + out.velocity.y * dt, -kDisplacementLimit, kDisplacementLimit)};
  return out;
}

struct PhysicsTexel {
  Rgba stage0;  // physVTex: spring velocity x warm, soft mask, luminance
  Rgba stage1;  // physField: body velocity, displacement x warm
};

// Both physics stages at field uv. field is the stabilised mask field, phys
// and physV the previous frame's physField and physVTex.
inline PhysicsTexel physicsTexel(const Image& field, const Image& phys, const Image& physV, Vec2 uv,
                                 Vec2 fieldTexel, float dt, float warm, float inertia) {
  const Vec2 e = fieldTexel;
  const Rgba F = sampleLinear(field, uv);
  const Rgba Pp = sampleLinear(phys, uv);
  const Rgba Vp = sampleLinear(physV, uv);

  const Flow flow = solveFlow(flowSums(field, physV, uv, e, dt), warm);

  Vec2 nbr;
  float nbrWeight = 0.0f;
  for (int n = 0; n < 8; ++n) {
    const float a = 6.2831853f * static_cast<float>(n) / 8.0f;
    const Vec2 q = uv + Vec2{std::cos(a), std::sin(a)} * e * 2.5f;
    const float wm = 0.3f + sampleLinear(field, q).g;
    const Rgba pq = sampleLinear(phys, q);
    nbr = nbr + Vec2{pq.r, pq.g} * wm;
    nbrWeight += wm;
  }
  nbr = nbr * (1.0f / nbrWeight);

  const Vec2 prevVel{Pp.r, Pp.g};
  const Vec2 vel = bodyVelocity(nbr, prevVel, flow, F.g, dt, warm);
  const SpringStep s = springStep(prevVel, vel, Vec2{Pp.b, Pp.a}, Vec2{Vp.r, Vp.g}, dt, inertia);

  PhysicsTexel out;
  out.stage0 = {s.velocity.x * warm, s.velocity.y * warm, F.g, F.a};
  out.stage1 = {vel.x, vel.y, s.displacement.x * warm, s.displacement.y * warm};
  return out;
}

// ---- Inertia pre-filter ----------------------------------------------------------

struct InertiaTap {
  Vec2 offset;  // in field uv
  float weight = 0.0f;
};

// Golden-angle disc of radius 0.04 picture heights, round on screen; the
// centre tap weighs 2, the others 1 (sum 10). aspYX = viewport height / width.
inline std::array<InertiaTap, 9> inertiaTaps(float aspYX) {
  std::array<InertiaTap, 9> taps{};
  for (int k = 0; k < 9; ++k) {
    const float a = 2.39996f * static_cast<float>(k);
    const float r = k == 0 ? 0.0f : 0.04f * std::sqrt(static_cast<float>(k) / 8.0f);
    taps[k].offset = {std::cos(a) * r * aspYX, std::sin(a) * r};
    taps[k].weight = k == 0 ? 2.0f : 1.0f;
  }
  return taps;
}

// Inertia pass output at field uv: (low-passed displacement, 0, 1).
inline Rgba inertiaTexel(const Image& phys, Vec2 uv, float aspYX) {
  Vec2 sum;
  for (const InertiaTap& t : inertiaTaps(aspYX)) {
    const Rgba s = sampleLinear(phys, clamp01(uv + t.offset));
    sum = sum + Vec2{s.b, s.a} * t.weight;
  }
  return {sum.x / 10.0f, sum.y / 10.0f, 0.0f, 1.0f};
}

// ---- Temporal stabilisation ------------------------------------------------------

// Blend floor of both stabilisations: 1 - (0.9 E)^(60 x frameStep).
inline float stabAmin(float edgeSmooth, float frameStep) {
  return 1.0f - std::pow(0.9f * edgeSmooth, 60.0f * frameStep);
}

// The field stabilisation passes the field through when "Edge_Smooth" is off.
inline float fieldStabAmin(float edgeSmooth, float frameStep) {
  return edgeSmooth > 0.001f ? stabAmin(edgeSmooth, frameStep) : 1.0f;
}

// Share of the new alpha taken by the input stabilisation.
inline float inputStabBlend(float currentAlpha, float previousAlpha, float amin) {
  return clamp(amin + smoothstep(0.1f, 0.45f, std::fabs(currentAlpha - previousAlpha)), 0.0f, 1.0f);
}

// Input stabilisation output from the premultiplied input c and previous p.
inline Rgba stabInputTexel(const Rgba& c, const Rgba& p, float amin, float warm) {
  // Until warm the input passes unchanged.
  if (!(warm > 0.5f)) return c;
  float alpha = mix(p.a, c.a, inputStabBlend(c.a, p.a, amin));
  // At least one 8-bit step towards the input, so a fade reaches it; a gap of half a
  // step or more is a step.
  constexpr float kStep = 1.0f / 255.0f;
  if (std::fabs(c.a - p.a) >= 0.5f * kStep) {
    alpha = c.a > p.a ? std::max(alpha, p.a + kStep) : std::min(alpha, p.a - kStep);
  }
  float r = 0.0f, g = 0.0f, b = 0.0f;
  if (c.a > 0.02f) {
    r = c.r / c.a;
    g = c.g / c.a;
    b = c.b / c.a;
  } else if (p.a > 0.001f) {
    r = p.r / p.a;
    g = p.g / p.a;
    b = p.b / p.a;
  }
  return {r * alpha, g * alpha, b * alpha, alpha};
}

// Field stabilisation output, per channel.
inline Rgba stabFieldTexel(const Rgba& c, const Rgba& p, float amin, float warm) {
  if (!(warm > 0.5f)) return c;
  auto blend = [amin](float cv, float pv) {
    const float a = clamp(amin + smoothstep(0.06f, 0.35f, std::fabs(cv - pv)), 0.0f, 1.0f);
    return mix(pv, cv, a);
  };
  return {blend(c.r, p.r), blend(c.g, p.g), blend(c.b, p.b), blend(c.a, p.a)};
}

}  // namespace kiv::fieldref
