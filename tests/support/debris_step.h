#pragma once
// One debris simulation step run twice, on the GPU through the plug-in's own pass and on
// the CPU model of the rules, over scenes the test builds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "support/debris_bench.h"

namespace kiv::test::debris_step {

using kiv::DebrisMaterial;
using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::fieldref::Vec2;
using kiv::test::DebrisBench;
using kiv::test::FloatTexture;
using kiv::test::ImageOf;
using kiv::test::Pieces;
// The materials by name, for the tests that use this namespace.
using kiv::test::kFragment, kiv::test::kSolid, kiv::test::kLeafPaper, kiv::test::kWater,
    kiv::test::kViscous, kiv::test::kGasFire, kiv::test::kLight, kiv::test::kSparks,
    kiv::test::kSandDust, kiv::test::kDigital;
using Piece = kiv::debrisref::Piece;

inline constexpr float kAspect = 16.0f / 9.0f;
inline constexpr float kDt = 1.0f / 60.0f;

inline const DebrisMaterial& Record(int index) { return kiv::DebrisMaterials()[index]; }

inline kiv::debrisref::SimMaterial SimConstants(const DebrisMaterial& m) {
  return {m.mG,     m.mTau,  m.mInherit, m.mPop,    m.mSpin, m.mLife, m.mSizeMin, m.mSizeMax,
          m.mSpawn, m.mDrip, m.mTurb,    m.mSizeBy, m.mRest, m.mFric, m.mCollide};
}

// The pictures and fields one step reads, on the CPU and as textures.
struct Scene {
  Image picture, phys, mask, motion;
};

inline Scene EmptyScene() {
  return {Image(64, 36, Rgba{0, 0, 0, 0}), Image(48, 27), Image(48, 27), Image(48, 27)};
}

struct World {
  int material = kSolid;
  float amount = 0.0f;
  float inertia = 1.0f;
  float seed = 1.61803f;
  float collide = 1.0f;
  float ground = 1.0f;
  float dt = kDt;
  bool useMotion = true;
};

// Runs one step on the GPU and on the CPU model.
struct Stepped {
  Pieces gpu;
  Pieces cpu;
};

inline Stepped StepBoth(DebrisBench& bench, const Scene& scene, const World& w,
                        const Pieces& before) {
  const FloatTexture picture(scene.picture), phys(scene.phys), mask(scene.mask),
      motion(scene.motion);
  kiv::SimulationInputs in;
  in.picture = picture.Texture();
  in.physField = phys.Texture();
  in.maskField = mask.Texture();
  in.motionField = motion.Texture();
  in.useMotion = w.useMotion;
  in.dt = w.dt;
  in.amount = w.amount;
  in.inertia = w.inertia;
  in.seed = w.seed;
  in.aspect = kAspect;
  in.collide = w.collide;
  in.ground = w.ground;
  in.material = &Record(w.material);
  Stepped out;
  out.gpu = bench.Step(before, in);

  kiv::debrisref::SimWorld world;
  world.picture = &scene.picture;
  world.phys = &scene.phys;
  world.mask = &scene.mask;
  world.motion = &scene.motion;
  world.useMotion = w.useMotion;
  world.dt = w.dt;
  world.amount = w.amount;
  world.inertia = w.inertia;
  world.seed = w.seed;
  world.aspect = kAspect;
  world.collide = w.collide;
  world.ground = w.ground;
  world.m = SimConstants(Record(w.material));
  for (int i = 0; i < kiv::kDebrisPieces; ++i)
    out.cpu[i] = kiv::debrisref::step(i, before[i], world);
  return out;
}

inline const char* const kFieldNames[16] = {"pos.x", "pos.y", "vel.x", "vel.y", "life",    "grav",
                                            "ang",   "spin",  "size",  "sd",    "spawned", "lifeS",
                                            "z",     "vz",    "tilt",  "tspd"};

inline std::array<float, 16> Values(const Piece& p) {
  const auto t = p.Texels();
  return {t[0].r, t[0].g, t[0].b, t[0].a, t[1].r, t[1].g, t[1].b, t[1].a,
          t[2].r, t[2].g, t[2].b, t[2].a, t[3].r, t[3].g, t[3].b, t[3].a};
}

// Every value of every piece within `absolute` + 1e-5 relative of the model.
inline void ExpectSameStep(const Stepped& s, float absolute,
                           const std::vector<std::string>& names = {}) {
  for (int i = 0; i < kiv::kDebrisPieces; ++i) {
    const auto g = Values(s.gpu[i]);
    const auto c = Values(s.cpu[i]);
    for (int f = 0; f < 16; ++f) {
      const float tolerance = absolute + 1e-5f * std::fabs(c[f]);
      EXPECT_NEAR(g[f], c[f], tolerance)
          << "piece " << i << (i < static_cast<int>(names.size()) ? " (" + names[i] + ")" : "")
          << " " << kFieldNames[f];
    }
  }
}

}  // namespace kiv::test::debris_step
