// The debris simulation step as a function: chosen piece states and fields in, one step,
// the four state textures read back and compared with the CPU model of the rules
// (support/debris_reference.h) and with values worked out from the rules' own numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/debris_step.h"

namespace {

using namespace kiv::test::debris_step;

// A living piece of middle size for `material`, away from everything.
Piece Living(int material, Vec2 pos, Vec2 vel) {
  const DebrisMaterial& m = Record(material);
  Piece p;
  p.pos = pos;
  p.vel = vel;
  p.life = 0.8f;
  p.grav = m.mG;
  p.ang = 0.3f;
  p.spin = 2.0f;
  p.size = 0.5f * (m.mSizeMin + m.mSizeMax);
  p.sd = 12.5f;
  p.spawned = 1.0f;  // a birth frame's flag is written back as 0
  p.lifeS = 1.2f;
  p.z = 0.1f;
  p.vz = 0.5f;
  p.tilt = 0.4f;
  p.tspd = 1.5f;
  return p;
}

struct PieceCase {
  std::string name;
  Piece before;
  // Checks worked out from the rules' numbers (may be empty).
  std::function<void(const Piece& before, const Piece& after)> check;
};

// Puts the cases into the first texels; the rest stay dead (and "Debris" 0 keeps them so).
Pieces Place(const std::vector<PieceCase>& cases, std::vector<std::string>* names) {
  Pieces pieces{};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    pieces[i] = cases[i].before;
    names->push_back(cases[i].name);
  }
  return pieces;
}

void RunCases(DebrisBench& bench, const Scene& scene, const World& world,
              const std::vector<PieceCase>& cases, float tolerance) {
  std::vector<std::string> names;
  const Pieces before = Place(cases, &names);
  const Stepped s = StepBoth(bench, scene, world, before);
  ExpectSameStep(s, tolerance, names);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    if (cases[i].check) cases[i].check(before[i], s.gpu[i]);
  }
}

// ---- Living pieces ------------------------------------------------------------------------

TEST(DebrisSimulation, LivingPieceUnderDragAndGravity) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  const Scene scene = EmptyScene();

  // The closed form of linear drag under gravity over one step, in double precision.
  auto closedForm = [](float tau, float grav, Vec2 v0, Vec2 p0, double dt) {
    const double k = std::exp(-dt / tau);
    const double g = -static_cast<double>(grav) * tau;
    struct {
      double vx, vy, px, py, k;
    } r{v0.x * k, g + (v0.y - g) * k, p0.x + v0.x * tau * (1 - k),
        p0.y + g * dt + (v0.y - g) * tau * (1 - k), k};
    return r;
  };
  // Solid at its middle size: tau = mTau = 2.5 s, gravity 4.9, terminal speed 12.25.
  auto solidCheck = [&](const Piece& b, const Piece& a) {
    const auto e = closedForm(2.5f, 4.9f, b.vel, b.pos, kDt);
    EXPECT_NEAR(a.vel.x, e.vx, 2e-6);
    EXPECT_NEAR(a.vel.y, e.vy, 2e-5);
    EXPECT_NEAR(a.pos.x, e.px, 2e-6);
    EXPECT_NEAR(a.pos.y, e.py, 2e-6);
    // Depth, rotation and ageing.
    EXPECT_NEAR(a.vz, 0.5 * e.k, 1e-6);
    EXPECT_NEAR(a.z, 0.1 + 0.5 * e.k * kDt, 1e-6);
    EXPECT_NEAR(a.ang, 0.3 + 2.0 * kDt, 1e-6);
    EXPECT_NEAR(a.spin, 2.0 * std::exp(-kDt / 1.5), 1e-6);
    EXPECT_NEAR(a.tilt, 0.4 + 1.5 * kDt, 1e-6);
    EXPECT_NEAR(a.tspd, 1.5 * std::exp(-kDt / 2.0), 1e-6);
    // Each piece lives mLife x lifeS seconds: 2.2 x 1.2.
    EXPECT_NEAR(a.life, 0.8 - kDt / (2.2 * 1.2), 1e-6);
    EXPECT_EQ(a.spawned, 0.0f);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.sd, b.sd);
    EXPECT_EQ(a.grav, b.grav);
  };
  Piece unscaled = Living(kSolid, {0.5f, 0.5f}, {0.0f, 0.0f});
  unscaled.lifeS = 0.0f;  // never written since the clear: lives as if scaled by 1
  Piece dying = Living(kSolid, {0.5f, 0.5f}, {0.0f, 0.0f});
  dying.life = 0.001f;
  const std::vector<PieceCase> solid = {
      {"Solid rising", Living(kSolid, {0.5f, 0.6f}, {0.2f, 1.0f}), solidCheck},
      {"Solid falling", Living(kSolid, {0.3f, 0.8f}, {-0.1f, -2.0f}), solidCheck},
      {"never-written lifetime scale", unscaled,
       [](const Piece&, const Piece& a) {
         EXPECT_EQ(a.lifeS, 1.0f);
         EXPECT_NEAR(a.life, 0.8 - kDt / 2.2, 1e-6);
       }},
      {"last frame of life", dying,
       [](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.0f) << "stored clamped at 0"; }},
  };
  RunCases(bench, scene, World{kSolid}, solid, 2e-5f);

  // Leaf Paper: the time constant follows the size, within 0.35 .. 2.8 x mTau (0.09 s).
  Piece big = Living(kLeafPaper, {0.4f, 0.7f}, {-0.3f, 0.4f});
  big.size = 0.1f;  // far above 2.8 x the middle size 0.024
  Piece small = Living(kLeafPaper, {0.6f, 0.7f}, {0.3f, -0.2f});
  small.size = 0.002f;  // below 0.35 x the middle size
  Piece middle = Living(kLeafPaper, {0.6f, 0.3f}, {0.3f, -0.2f});
  middle.size = 0.012f;  // half the middle size
  std::vector<PieceCase> leaves = {
      {"big leaf", big,
       [&](const Piece& b, const Piece& a) {
         const auto e = closedForm(0.09f * 2.8f, 4.9f, b.vel, b.pos, kDt);
         EXPECT_NEAR(a.vel.y, e.vy, 2e-5);
         EXPECT_NEAR(a.pos.y, e.py, 2e-6);
       }},
      {"small leaf", small,
       [&](const Piece& b, const Piece& a) {
         const auto e = closedForm(0.09f * 0.35f, 4.9f, b.vel, b.pos, kDt);
         EXPECT_NEAR(a.vel.y, e.vy, 2e-5);
         EXPECT_NEAR(a.pos.x, e.px, 2e-6);
       }},
      {"half-size leaf", middle,
       [&](const Piece& b, const Piece& a) {
         const auto e = closedForm(0.09f * 0.5f, 4.9f, b.vel, b.pos, kDt);
         EXPECT_NEAR(a.vel.y, e.vy, 2e-5);
         EXPECT_NEAR(a.pos.y, e.py, 2e-6);
       }},
  };
  World leafWorld;
  leafWorld.material = kLeafPaper;
  RunCases(bench, scene, leafWorld, leaves, 2e-5f);

  // Gas Fire adds its turbulence, from the piece's own random draws.
  std::vector<PieceCase> clouds;
  for (int i = 0; i < 8; ++i) {
    Piece p = Living(kGasFire, {0.1f + 0.1f * i, 0.5f}, {0.05f * (i - 4), 0.1f * (3 - i)});
    p.grav = -0.9f * (0.8f + 0.05f * i);
    clouds.push_back({"cloud " + std::to_string(i), p, nullptr});
  }
  World gasWorld;
  gasWorld.material = kGasFire;
  RunCases(bench, scene, gasWorld, clouds, 2e-5f);
}

// The mask of a subject to the right of u = 0.3 whose large blur rises to the right
// (outward normal (-1, 0)), and a body moving at `body` uv per second.
Scene BodyScene(Vec2 body) {
  Scene s = EmptyScene();
  s.mask = ImageOf(48, 27, [](Vec2 uv) {
    return Rgba{uv.x > 0.3f ? 1.0f : 0.0f, 0.9f, uv.x, 0.5f};
  });
  s.phys = ImageOf(48, 27, [&](Vec2) { return Rgba{body.x, body.y, 0.0f, 0.0f}; });
  return s;
}

TEST(DebrisSimulation, BodyCollisionIntoAndOutOfTheSurface) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  // Solid: restitution 0.45, friction 0.3. The push-out is (0.9 - 0.5) x 0.03 + 0.004.
  constexpr float kPen = 0.016f;
  const double k = std::exp(-kDt / 2.5);
  auto inside = [](Vec2 vel) {
    Piece p = Living(kSolid, {0.6f, 0.5f}, vel);
    p.life = 0.9f;  // 0.22 s old
    p.z = 0.0f;
    p.vz = 0.0f;
    p.grav = 0.0f;
    return p;
  };
  Piece far = inside({0.3f, 0.0f});
  far.z = 0.3f;  // off the subject's plane
  Piece young = inside({0.3f, 0.0f});
  young.life = 0.97f;  // 0.066 s old: still clear of its own birth
  Piece outside = inside({0.3f, 0.0f});
  outside.pos = {0.1f, 0.5f};
  const std::vector<PieceCase> still = {
      {"moving into the surface", inside({0.3f, 0.2f}),
       [&](const Piece& b, const Piece& a) {
         // Bounced back at the restitution, sliding on at 1 - friction, pushed out.
         EXPECT_NEAR(a.vel.x, -0.45 * 0.3 * k, 1e-5);
         EXPECT_NEAR(a.vel.y, 0.7 * 0.2 * k, 1e-5);
         EXPECT_NEAR(a.pos.x, b.pos.x + 0.3 * 2.5 * (1 - k) - kPen / kAspect, 1e-5);
         // Grazing along the surface makes it tumble.
         EXPECT_NEAR(a.spin, (2.0 + 0.2 * k * 40 * 0.3) * std::exp(-kDt / 1.5), 1e-4);
         EXPECT_NEAR(a.tspd, (1.5 + 0.3 * k * kAspect * 6 * 0.3) * std::exp(-kDt / 2.0), 1e-4);
       }},
      {"moving out of the surface", inside({-0.3f, 0.2f}),
       [&](const Piece& b, const Piece& a) {
         EXPECT_NEAR(a.vel.x, -0.3 * k, 1e-5) << "no bounce";
         EXPECT_NEAR(a.pos.x, b.pos.x - 0.3 * 2.5 * (1 - k) - kPen / kAspect, 1e-5);
       }},
      {"off the plane", far,
       [&](const Piece&, const Piece& a) { EXPECT_NEAR(a.vel.x, 0.3 * k, 1e-5); }},
      {"just born", young,
       [&](const Piece&, const Piece& a) { EXPECT_NEAR(a.vel.x, 0.3 * k, 1e-5); }},
      {"outside the subject", outside,
       [&](const Piece&, const Piece& a) { EXPECT_NEAR(a.vel.x, 0.3 * k, 1e-5); }},
  };
  RunCases(bench, BodyScene({0.0f, 0.0f}), World{kSolid}, still, 1e-5f);

  // A body moving left faster than the piece runs into it from inside: the contact is
  // decided on the velocity relative to the surface.
  const std::vector<PieceCase> moving = {
      {"caught by the body", inside({-0.1f, 0.0f}),
       [&](const Piece&, const Piece& a) {
         const double bx = -0.2 * 1.6;
         const double vr = -0.1 * k - bx;  // > 0: into the surface
         EXPECT_NEAR(a.vel.x, bx - 0.45 * vr, 1e-5);
       }},
      {"left behind by the body", inside({-0.5f, 0.0f}),
       [&](const Piece&, const Piece& a) { EXPECT_NEAR(a.vel.x, -0.5 * k, 1e-5); }},
  };
  RunCases(bench, BodyScene({-0.2f, 0.0f}), World{kSolid}, moving, 1e-5f);

  // "Collide" scales the contact; at 0 there is none.
  for (float collide : {0.5f, 0.0f}) {
    SCOPED_TRACE(testing::Message() << "Collide " << collide);
    World world{kSolid};
    world.collide = collide;
    const std::vector<PieceCase> cases = {
        {"moving into the surface", inside({0.3f, 0.2f}),
         [&](const Piece& b, const Piece& a) {
           if (collide == 0.0f) {
             EXPECT_NEAR(a.vel.x, 0.3 * k, 1e-5);
             EXPECT_NEAR(a.pos.x, b.pos.x + 0.3 * 2.5 * (1 - k), 1e-5);
           } else {
             EXPECT_NEAR(a.vel.x, -0.45 * 0.5 * 0.3 * k, 1e-5);
             EXPECT_NEAR(a.pos.x, b.pos.x + 0.3 * 2.5 * (1 - k) - 0.5 * kPen / kAspect, 1e-5);
           }
         }},
    };
    RunCases(bench, BodyScene({0.0f, 0.0f}), world, cases, 1e-5f);
  }
}

TEST(DebrisSimulation, FloorBounceSettleAndLieFlat) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  const Scene scene = EmptyScene();
  // Solid: restitution 0.45, friction 0.3; size 0.02 puts the floor at 0.03 + 0.01.
  constexpr float kFloor = 0.04f;
  const double tau = 2.5 * 0.02 / 0.021;  // a little below the middle size
  const double k = std::exp(-kDt / tau);
  auto low = [](float y, Vec2 vel, float tilt) {
    Piece p = Living(kSolid, {0.5f, y}, vel);
    p.size = 0.02f;
    p.tilt = tilt;
    return p;
  };
  auto vyAfterDrag = [&](float vy) { return -4.9 * tau + (vy + 4.9 * tau) * k; };
  Piece weak = low(0.041f, {0.0f, -1.0f}, 0.0f);
  weak.grav = 0.05f;  // a floating piece: no floor
  Piece rising = low(0.041f, {0.0f, -1.0f}, 0.0f);
  rising.grav = -0.9f;
  const std::vector<PieceCase> cases = {
      {"bounce", low(0.041f, {0.4f, -1.0f}, 1.0f),
       [&](const Piece&, const Piece& a) {
         EXPECT_EQ(a.pos.y, kFloor);
         EXPECT_NEAR(a.vel.y, -vyAfterDrag(-1.0f) * 0.45, 1e-5);
         EXPECT_NEAR(a.vel.x, 0.4 * k * (1 - 0.3 * 0.7) * std::exp(-kDt * 6 * 0.3), 1e-5);
         // A quarter of the way to lying flat (0), then the tilt rate (cut to 0.3).
         EXPECT_NEAR(a.tilt, 0.75 + 1.5 * 0.3 * kDt, 1e-5);
         EXPECT_NEAR(a.spin, 2.0 * 0.4 * std::exp(-kDt / 1.5), 1e-5);
       }},
      {"settles below 0.06", low(0.041f, {0.1f, -0.02f}, 2.9f),
       [&](const Piece&, const Piece& a) {
         ASSERT_LT(-vyAfterDrag(-0.02f) * 0.45, 0.06);
         EXPECT_EQ(a.vel.y, 0.0f);
         EXPECT_EQ(a.pos.y, kFloor);
         // Flat is the nearest multiple of 3.14159.
         EXPECT_NEAR(a.tilt, 2.9 + 0.25 * (3.14159 - 2.9) + 1.5 * 0.3 * kDt, 1e-5);
       }},
      {"lying still", low(kFloor, {0.0f, 0.0f}, 0.0f),
       [&](const Piece&, const Piece& a) {
         EXPECT_EQ(a.vel.y, 0.0f);
         EXPECT_EQ(a.pos.y, kFloor);
       }},
      {"moving up below the floor", low(0.0f, {0.3f, 0.5f}, 1.0f),
       [&](const Piece&, const Piece& a) {
         EXPECT_EQ(a.pos.y, kFloor);
         EXPECT_NEAR(a.vel.y, vyAfterDrag(0.5f), 1e-5) << "no bounce on the way up";
         EXPECT_NEAR(a.vel.x, 0.3 * k * std::exp(-kDt * 6 * 0.3), 1e-5) << "sliding friction";
         EXPECT_NEAR(a.tilt, 0.75 + 1.5 * kDt, 1e-5);
       }},
      {"weak gravity", weak, [&](const Piece&, const Piece& a) { EXPECT_LT(a.pos.y, kFloor); }},
      {"rising", rising, [&](const Piece&, const Piece& a) { EXPECT_LT(a.pos.y, kFloor); }},
  };
  RunCases(bench, scene, World{kSolid}, cases, 1e-5f);

  // "Ground" at 0.5 or below, or no collisions at all: no floor.
  World noGround{kSolid};
  noGround.ground = 0.5f;
  World noCollide{kSolid};
  noCollide.collide = 0.0f;
  for (const World& world : {noGround, noCollide}) {
    SCOPED_TRACE(world.ground <= 0.5f ? "Ground 0.5" : "Collide 0");
    const std::vector<PieceCase> falling = {
        {"falls through", low(0.041f, {0.4f, -1.0f}, 1.0f),
         [&](const Piece&, const Piece& a) {
           EXPECT_LT(a.pos.y, kFloor);
           EXPECT_NEAR(a.vel.y, vyAfterDrag(-1.0f), 1e-5);
         }},
    };
    RunCases(bench, scene, world, falling, 1e-5f);
  }
}

TEST(DebrisSimulation, SideWallsAndBounds) {
  DebrisBench bench;
  ASSERT_TRUE(bench.Ready());
  const Scene scene = EmptyScene();
  const double k = std::exp(-kDt / 2.5);
  auto at = [](Vec2 pos, Vec2 vel) {
    Piece p = Living(kSolid, pos, vel);
    p.grav = 0.0f;
    return p;
  };
  const std::vector<PieceCase> walls = {
      {"left wall", at({0.002f, 0.5f}, {-0.5f, 0.0f}),
       [&](const Piece&, const Piece& a) {
         EXPECT_EQ(a.pos.x, 0.0f);
         EXPECT_NEAR(a.vel.x, 0.5 * k * 0.45, 1e-6);
         EXPECT_GT(a.life, 0.0f);
       }},
      {"right wall", at({0.998f, 0.5f}, {0.5f, 0.0f}),
       [&](const Piece&, const Piece& a) {
         EXPECT_EQ(a.pos.x, 1.0f);
         EXPECT_NEAR(a.vel.x, -0.5 * k * 0.45, 1e-6);
       }},
      {"outside moving back in", at({-0.05f, 0.5f}, {0.2f, 0.0f}),
       [&](const Piece&, const Piece& a) { EXPECT_LT(a.pos.x, 0.0f); }},
      {"no ceiling, gone above 1.35", at({0.5f, 1.349f}, {0.0f, 1.0f}),
       [&](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.0f); }},
      {"just inside the top", at({0.5f, 1.2f}, {0.0f, 1.0f}),
       [&](const Piece&, const Piece& a) { EXPECT_GT(a.life, 0.0f); }},
  };
  RunCases(bench, scene, World{kSolid}, walls, 1e-5f);

  // Without collisions pieces leave through the sides and die beyond -0.2 and 1.2.
  World free{kSolid};
  free.collide = 0.0f;
  const std::vector<PieceCase> leaving = {
      {"through the left side", at({0.002f, 0.5f}, {-0.5f, 0.0f}),
       [&](const Piece&, const Piece& a) {
         EXPECT_LT(a.pos.x, 0.0f);
         EXPECT_GT(a.life, 0.0f);
       }},
      {"gone beyond -0.2", at({-0.199f, 0.5f}, {-0.5f, 0.0f}),
       [&](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.0f); }},
      {"gone beyond 1.2", at({1.199f, 0.5f}, {0.5f, 0.0f}),
       [&](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.0f); }},
      {"gone below -0.2", at({0.5f, -0.199f}, {0.0f, -0.5f}),
       [&](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.0f); }},
  };
  RunCases(bench, scene, free, leaving, 1e-5f);

  // "Light" has no contact at all, whatever "Collide" and "Ground" say.
  std::vector<PieceCase> light = {
      {"Light through the wall", Living(kLight, {0.002f, 0.02f}, {-0.5f, -0.5f}),
       [&](const Piece&, const Piece& a) {
         EXPECT_LT(a.pos.x, 0.0f);
         EXPECT_LT(a.pos.y, 0.03f + 0.5f * a.size);
       }},
  };
  light[0].before.grav = 0.1f;
  RunCases(bench, scene, World{kLight}, light, 1e-5f);
}

}  // namespace
