// The CPU relief reference against the cases its formulas settle on their own, so GL tests
// that compare the shader library with it compare against the right thing.
#include "support/relief_reference.h"

#include <gtest/gtest.h>

namespace {

using namespace kiv::reliefref;

// A field that is the same everywhere: no slope in any channel.
struct FlatScene {
  Image field;
  Scene scene;
  explicit FlatScene(Rgba value) : field(8, 8, value) {
    scene.field = &field;
    scene.fieldTexel = {1.0f / 8.0f, 1.0f / 8.0f};
    scene.bodyVel = [](Vec2) { return Vec2{0.3f, -0.2f}; };
    scene.srcPM = [](Vec2) { return Rgba{0.2f, 0.1f, 0.05f, 0.5f}; };
    scene.resolution = {64.0f, 48.0f};
  }
};

TEST(ReliefReference, VolumeLeavesAFlatSubjectAndSmallAmountsAlone) {
  const Vec3 col{0.3f, 0.6f, 0.9f};
  // Mask and wide blur 1: the normal faces the viewer, diffuse 1, no rim, no highlight.
  const FlatScene inside({1.0f, 1.0f, 1.0f, 0.4f});
  for (float amt : {1.0f, 0.5f, 0.001f}) {
    const Vec3 lit = vol3D(inside.scene, col, {0.5f, 0.5f}, amt);
    EXPECT_NEAR(lit.x, col.x, 1e-6f) << amt;
    EXPECT_NEAR(lit.z, col.z, 1e-6f) << amt;
  }
  const Rgba clear = vol3DPM(inside.scene, {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f}, 1.0f);
  EXPECT_EQ(clear.a, 0.0f);
  EXPECT_EQ(clear.r, 0.0f);
  // A flat field whose wide blur is not 1 darkens by the occlusion alone.
  const FlatScene soft({1.0f, 1.0f, 0.3f, 0.4f});
  const float ao = 0.55f + 0.45f * smoothstep(0.0f, 0.6f, 0.3f);
  EXPECT_NEAR(vol3D(soft.scene, col, {0.5f, 0.5f}, 1.0f).y, 0.6f * ao, 1e-6f);
}

TEST(ReliefReference, TubeOnlyNearItsIsoLine) {
  const FlatScene far({1.0f, 1.0f, 1.0f, 0.0f});  // wide blur 1, far from cb 0.57
  const Vec3 c{0.5f, 0.5f, 0.5f};
  EXPECT_EQ(rimTube3(far.scene, {0.5f, 0.5f}, 0.6f, c, c, c, 0.9f, 0.35f, 0.0f).a, 0.0f);
  const FlatScene on({1.0f, 1.0f, 0.57f, 0.0f});  // on the iso-line, flat across it
  EXPECT_EQ(rimTube3(on.scene, {0.5f, 0.5f}, 0.001f, c, c, c, 0.9f, 0.35f, 0.0f).a, 0.0f);
  const Rgba tube = rimTube3(on.scene, {0.5f, 0.5f}, 0.6f, c, c, c, 0.9f, 0.35f, 0.0f);
  EXPECT_EQ(tube.a, 1.0f);
}

TEST(ReliefReference, StudioReliefWithNothingSwitchedOnKeepsTheColour) {
  const FlatScene scene({1.0f, 1.0f, 0.2f, 0.3f});
  for (const Rgba& fx : {Rgba{0.2f, 0.3f, 0.4f, 0.5f}, Rgba{0.5f, 0.5f, 0.5f, 5e-5f}}) {
    const Rgba r = make3DPM(scene.scene, fx, {0.5f, 0.5f}, 0.0f, 0.0f, 0.0f);
    const float expected = fx.a > 1e-4f ? fx.r : 0.0f;
    EXPECT_NEAR(r.r, expected, 1e-6f);
    EXPECT_EQ(r.a, fx.a);
  }
}

TEST(ReliefReference, DropShadowStaysBelowNineTenths) {
  // Wide blur 1 everywhere: both shadow terms full; a transparent effect.
  const FlatScene scene({1.0f, 1.0f, 1.0f, 0.0f});
  for (float shadow : {1.0f, 3.0f}) {
    const Rgba r =
        make3DPM(scene.scene, {0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.5f}, 0.0f, 0.0f, shadow);
    EXPECT_NEAR(r.a, std::min(0.9f, 0.9f * shadow), 1e-6f) << shadow;
    EXPECT_EQ(r.r, 0.0f);
  }
}

}  // namespace
