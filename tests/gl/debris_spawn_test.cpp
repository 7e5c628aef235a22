// Births of debris pieces: where the spawn test lets a dead piece start, the chance per
// frame, drips from still undersides, and what a newborn piece carries. Each step runs on
// the GPU and on the CPU model of the rules; every value of every piece is compared.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/debris_step.h"

namespace {

using namespace kiv::test::debris_step;

// A subject whose outline is a band across the picture: its large blur rises from 0 to 1
// over 0.25 .. 0.75 along `axis` (0: x, subject on the right; 1: y, subject above). The
// body moves at `body` uv per second everywhere; the effect's picture is opaque where
// `opaque` says so; the motion history is 1 where `moving` says so.
template <typename Opaque, typename Moving>
Scene OutlineScene(int axis, Vec2 body, Opaque opaque, Moving moving) {
  Scene s;
  s.mask = ImageOf(48, 27, [&](Vec2 uv) {
    const float t = axis == 0 ? uv.x : uv.y;
    const float b = kiv::fieldref::clamp((t - 0.25f) / 0.5f, 0.0f, 1.0f);
    return Rgba{b > 0.5f ? 1.0f : 0.0f, b, b, 0.5f};
  });
  s.phys = ImageOf(48, 27, [&](Vec2) { return Rgba{body.x, body.y, 0.0f, 0.0f}; });
  s.picture = ImageOf(64, 36, [&](Vec2 uv) {
    const float a = opaque(uv) ? 1.0f : 0.0f;
    return Rgba{0.5f * a, 0.4f * a, 0.3f * a, a};
  });
  s.motion = ImageOf(48, 27, [&](Vec2 uv) { return Rgba{moving(uv) ? 1.0f : 0.0f, 0, 0, 1}; });
  return s;
}

auto Everywhere = [](Vec2) { return true; };

// Dead pieces that still hold the values of an earlier life.
Pieces DeadPieces() {
  Pieces pieces{};
  for (int i = 0; i < kiv::kDebrisPieces; ++i) {
    Piece& p = pieces[i];
    p.pos = {0.01f * i, 0.5f};
    p.vel = {0.1f, -0.2f};
    p.life = i % 3 == 0 ? -0.01f : 0.0f;
    p.grav = 4.0f;
    p.ang = 0.1f * i;
    p.spin = 1.0f;
    p.size = 0.02f;
    p.sd = 40.0f;
    p.spawned = 1.0f;
    p.lifeS = i % 2 == 0 ? 1.3f : 0.0f;
    p.z = -0.2f;
    p.vz = 0.3f;
    p.tilt = 0.5f;
    p.tspd = -1.0f;
  }
  return pieces;
}

int Born(const Pieces& pieces) {
  int born = 0;
  for (const Piece& p : pieces) born += p.spawned == 1.0f ? 1 : 0;
  return born;
}

// What every newborn piece is, whatever the random draws.
void ExpectNewborn(const Piece& p, const DebrisMaterial& m) {
  EXPECT_EQ(p.life, 1.0f);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_EQ(p.ang, 0.0f);
  EXPECT_EQ(p.tilt, 0.0f);
  EXPECT_GE(p.size, 0.4f * m.mSizeMin - 1e-7f);
  EXPECT_LE(p.size, 2.0f * m.mSizeMax + 1e-7f);
  EXPECT_GE(p.lifeS, 0.6f);
  EXPECT_LT(p.lifeS, 1.4f);
  EXPECT_GE(p.sd, 0.0f);
  EXPECT_LT(p.sd, 97.0f);
}

// A dead piece that is not born keeps every stored value; its flag is written 0.
void ExpectUnchanged(const Piece& before, const Piece& after) {
  Piece expected = before;
  expected.spawned = 0.0f;
  expected.life = std::max(before.life, 0.0f);
  if (!(before.lifeS > 0.1f)) expected.lifeS = 1.0f;
  const auto e = Values(expected), a = Values(after);
  for (int f = 0; f < 16; ++f) EXPECT_EQ(a[f], e[f]) << kFieldNames[f];
}

TEST(DebrisSpawn, BornOnlyOnTheMovingOutlineWhereThePictureIsOpaque) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  // Outline at 0.3375 < x < 0.6625 (edge >= 0.35); opaque above y = 0.5; recent motion
  // left of x = 0.5. The body moves right at 0.3 picture widths per second: 0.85 picture
  // heights per second in true proportions.
  const auto opaque = [](Vec2 uv) { return uv.y > 0.5f; };
  const auto moving = [](Vec2 uv) { return uv.x < 0.5f; };
  const Scene scene = OutlineScene(0, {0.3f, 0.0f}, opaque, moving);
  const Scene noMotion = OutlineScene(0, {0.3f, 0.0f}, opaque, [](Vec2) { return false; });
  struct Case {
    const char* name;
    const Scene* scene;
    World world;
    float xMax;  // right edge of the birth region
  };
  World leaves{kLeafPaper};
  leaves.amount = 1.0f;
  World thrown = leaves;
  thrown.inertia = 2.0f;
  thrown.material = kSolid;
  World blind = leaves;
  blind.useMotion = false;  // the motion field is then not read
  const Case cases[] = {
      {"Leaf Paper", &scene, leaves, 0.5f},
      {"Solid at Inertia 2", &scene, thrown, 0.5f},
      {"without a motion field", &noMotion, blind, 0.6625f},
  };
  const Pieces before = DeadPieces();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int born = 0;
    for (float seed : {1.61803f, 2.23606f, 9.0f}) {
      World world = c.world;
      world.seed = seed;
      const Stepped s = StepBoth(bench, *c.scene, world, before);
      ExpectSameStep(s, 5e-5f);
      for (int i = 0; i < kiv::kDebrisPieces; ++i) {
        const Piece& p = s.gpu[i];
        if (p.spawned != 1.0f) {
          ExpectUnchanged(before[i], p);
          continue;
        }
        ++born;
        SCOPED_TRACE(testing::Message() << "piece " << i << " at " << p.pos.x << ", " << p.pos.y);
        ExpectNewborn(p, Record(world.material));
        // Blurred samples decide near the region's borders: a texel's width of slack.
        EXPECT_GT(p.pos.x, 0.3375f - 0.03f);
        EXPECT_LT(p.pos.x, c.xMax + 0.03f);
        EXPECT_GT(p.pos.y, 0.5f - 0.03f);
        // Pushed off the outline (outward is -x) and carried along with the body.
        const float inherit = Record(world.material).mInherit * world.inertia;
        EXPECT_GT(p.vel.x, 0.0f) << "the body's 0.48 x " << inherit << " dominates";
      }
    }
    EXPECT_GE(born, 20) << "enough births to say something";
  }
}

TEST(DebrisSpawn, StillSubjectThrowsNothingButDrips) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  const Pieces before = DeadPieces();
  // Still subjects (a body slower than 0.15 in true proportions).
  const Scene side = OutlineScene(0, {0.03f, 0.03f}, Everywhere, Everywhere);
  const Scene below = OutlineScene(1, {0.0f, 0.0f}, Everywhere, Everywhere);
  struct Case {
    const char* name;
    const Scene* scene;
    int material;
    bool drips;
  };
  const Case cases[] = {
      {"Leaf Paper beside", &side, kLeafPaper, false},
      {"Leaf Paper below", &below, kLeafPaper, false},
      {"Water beside: no underside", &side, kWater, false},
      {"Water below", &below, kWater, true},
      {"Viscous below", &below, kViscous, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int born = 0;
    for (float seed : {1.61803f, 2.23606f, 9.0f, 33.0f}) {
      World world{c.material};
      world.amount = 1.0f;
      world.seed = seed;
      const Stepped s = StepBoth(bench, *c.scene, world, before);
      ExpectSameStep(s, 5e-5f);
      for (int i = 0; i < kiv::kDebrisPieces; ++i) {
        const Piece& p = s.gpu[i];
        if (p.spawned != 1.0f) {
          ExpectUnchanged(before[i], p);
          continue;
        }
        ++born;
        ExpectNewborn(p, Record(c.material));
        // A drop falls straight off, without a throw.
        EXPECT_EQ(p.vel.x, 0.0f);
        EXPECT_EQ(p.vel.y, -0.05f);
        EXPECT_EQ(p.vz, 0.0f);
      }
    }
    if (c.drips) {
      EXPECT_GT(born, 3) << "drops fall from the underside";
    } else {
      EXPECT_EQ(born, 0);
    }
  }
}

TEST(DebrisSpawn, ChancePerDeadPieceIsCappedAt095) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  // Every candidate point qualifies: outline everywhere (large blur 0.5), a fast body,
  // recent motion and an opaque picture. A dead piece is then born exactly when its draw
  // is below the chance.
  Scene all = OutlineScene(0, {0.4f, 0.1f}, Everywhere, Everywhere);
  for (Rgba& t : all.mask.texels) t = {1.0f, 0.8f, 0.5f, 0.5f};
  struct Case {
    const char* name;
    int material;
    float amount;
    float chance;
  };
  const Case cases[] = {
      {"Sparks at Debris 1: 1.2 capped", kSparks, 1.0f, 0.95f},
      {"Sand Dust at Debris 1: 1.8 capped", kSandDust, 1.0f, 0.95f},
      {"Light at Debris 1: 0.96 capped", kLight, 1.0f, 0.95f},
      {"Leaf Paper at Debris 0.5", kLeafPaper, 0.5f, 0.3f},
      {"Fragment at Debris 1", kFragment, 1.0f, 0.6f},
      {"Gas Fire at Debris 0.8", kGasFire, 0.8f, 0.8f * 0.6f * 1.2f},
  };
  // Each newborn piece's own gravity: weak and random for Fragment and Light, rising for
  // Gas Fire, around mG otherwise.
  auto gravityRange = [](int material) {
    const float g = Record(material).mG;
    if (g >= 0.0f && g < 0.5f) return std::pair{0.02f, 0.14f};
    return g < 0.0f ? std::pair{1.2f * g, 0.8f * g} : std::pair{0.8f * g, 1.2f * g};
  };
  const Pieces before = DeadPieces();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int born = 0, expected = 0;
    for (float seed : {1.61803f, 2.23606f, 2.85409f, 9.0f, 33.0f}) {
      World world{c.material};
      world.amount = c.amount;
      world.seed = seed;
      const Stepped s = StepBoth(bench, all, world, before);
      ExpectSameStep(s, 5e-5f);
      for (int i = 0; i < kiv::kDebrisPieces; ++i) {
        const bool draw = kiv::debrisref::h21(static_cast<float>(i), seed) < c.chance;
        EXPECT_EQ(s.gpu[i].spawned == 1.0f, draw) << "piece " << i << " seed " << seed;
        expected += draw ? 1 : 0;
        if (s.gpu[i].spawned == 1.0f) {
          const auto [low, high] = gravityRange(c.material);
          EXPECT_GE(s.gpu[i].grav, low - 1e-6f);
          EXPECT_LE(s.gpu[i].grav, high + 1e-6f);
        }
      }
      born += Born(s.gpu);
    }
    EXPECT_EQ(born, expected);
    // The draws are spread evenly: the count says whether the cap was applied.
    const float share = static_cast<float>(born) / (5.0f * kiv::kDebrisPieces);
    EXPECT_NEAR(share, c.chance, 0.05f);
    if (c.chance == 0.95f) {
      EXPECT_LT(born, 5 * kiv::kDebrisPieces) << "some stay dead";
    }
  }
}

}  // namespace
