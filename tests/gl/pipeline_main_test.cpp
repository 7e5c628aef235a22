// The main pass's inputs as its program sees them at the draw: every field on its
// fixed unit, the frame's uniforms, the bar clock, and the hooks in their order.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/pipeline_harness.h"

namespace {

using kiv::test::DirectInstance;
using kiv::test::Pixel;

// Uses every input, so that none of them is optimised away.
constexpr const char* kAllInputs =
    "uniform vec2 maxUV;\nuniform vec2 fieldTexel;\nuniform float beatClock;\n"
    "uniform float fxInertiaPre;\nuniform sampler2D maskField;\nuniform sampler2D motionField;\n"
    "uniform sampler2D physField;\nuniform sampler2D revealField;\nuniform sampler2D "
    "inertiaField;\n"
    "void main()\n{\n"
    "\tvec2 uv = i_uv / maxUV;\n"
    "\tfragColor = texture( inputTexture, i_uv ) + texture( maskField, uv ) + texture( "
    "motionField, uv )\n"
    "\t\t+ texture( physField, uv ) + texture( revealField, i_uv ) + texture( inertiaField, uv )\n"
    "\t\t+ vec4( fieldTexel, beatClock, fxInertiaPre ) + vec4( resolution, 0.0, 0.0 );\n}\n";

// Snapshot of what the main program sees when the "before" hook fires: the current program, the 2D
// texture on each of units 0 to 15, and the sampler units and uniform values. The sampler fields
// start at -1 and fxInertiaPre at -1, values the test never expects, so an uniform that was never
// read cannot pass by accident.
struct Seen {
  GLint program = 0;
  std::array<GLint, 16> unit{};  // texture bound on each unit
  GLint inputTexture = -1, maskField = -1, motionField = -1, physField = -1, revealField = -1;
  std::array<GLfloat, 2> maxUV{}, fieldTexel{}, resolution{};
  GLfloat beatClock = 0.0f, fxInertiaPre = -1.0f;
};

// Queries the current program and the 2D binding on every unit from 0 to 15, then reads each
// sampler's unit and each float uniform by name from that same program.
Seen Look() {
  Seen s;
  GLint program = 0, active = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  for (int unit = 0; unit < 16; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit[unit]);
  }
  // Puts the active unit back, because the loop leaves unit 15 active and the frame carries on
  // after the hook with whatever unit is active.
  glActiveTexture(static_cast<GLenum>(active));
  s.program = program;
  const auto p = static_cast<GLuint>(program);
  // A name that is not an active uniform has location -1, and such a query writes nothing. That is
  // why kAllInputs uses every input.
  auto sampler = [p](const char* name, GLint* out) {
    glGetUniformiv(p, glGetUniformLocation(p, name), out);
  };
  auto floats = [p](const char* name, GLfloat* out) {
    glGetUniformfv(p, glGetUniformLocation(p, name), out);
  };
  sampler("inputTexture", &s.inputTexture);
  sampler("maskField", &s.maskField);
  sampler("motionField", &s.motionField);
  sampler("physField", &s.physField);
  sampler("revealField", &s.revealField);
  floats("maxUV", s.maxUV.data());
  floats("fieldTexel", s.fieldTexel.data());
  floats("resolution", s.resolution.data());
  floats("beatClock", &s.beatClock);
  floats("fxInertiaPre", &s.fxInertiaPre);
  return s;
}

TEST(PipelineMain, EveryInputOnItsUnitAndTheHooksInOrder) {
  DirectInstance instance(240, 16, kAllInputs);
  ASSERT_TRUE(instance.Ready());
  kiv::test::ProbeEffect& effect = instance.Effect();
  effect.Set("Motion_Mode", 1.0f);  // makes the reveal field
  effect.EnableBrand();
  std::vector<std::string> hooks;
  Seen seen;
  // Records every hook in the order it fires. Only "before" takes a snapshot, so after the loop
  // `seen` holds the third frame's state, apart from beatClock, which each frame checks.
  effect.onHook = [&](const char* hook) {
    hooks.emplace_back(hook);
    if (hooks.back() == "before") seen = Look();
  };
  // The picture fills 200 x 12 of a 256 x 16 texture.
  kiv::host::InputTexture input(200, 12, 256, 16);
  // Alpha is 1 in the left 100 columns and 0 in the rest, so the picture has a subject and a
  // transparent part.
  input.Upload(kiv::test::Picture(200, 12, [](int x, int) {
    return Pixel{0.3f, 0.6f, 0.9f, x < 100 ? 1.0f : 0.0f};
  }));

  // Phases 0.5, 0.95 and 0.02 must give bar clocks 0.5, 0.95 and 1.02. When the phase wraps, the
  // clock counts on into the next bar rather than falling back to 0.02.
  const float phases[] = {0.5f, 0.95f, 0.02f};
  const float beatClocks[] = {0.5f, 0.95f, 1.02f};
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    hooks.clear();
    ASSERT_EQ(instance.Frame(input, 4.0 + frame / 60.0, phases[frame]), ffgl::kSuccess);
    EXPECT_EQ(hooks,
              (std::vector<std::string>{"fields", "brand", "before", "after", "after brand"}));
    EXPECT_FLOAT_EQ(seen.beatClock, beatClocks[frame]);
  }

  const FXBase& fx = effect;
  const kiv::FieldSet& fields = fx.FieldTargets();
  // The GL texture name as a GLint, matching what GL_TEXTURE_BINDING_2D reports.
  auto name = [](const kiv::RenderTarget& target) { return static_cast<GLint>(target.Texture()); };
  EXPECT_NE(seen.program, 0);
  EXPECT_EQ(static_cast<GLint>(effect.brandProgram), seen.program)
      << "the brand hook gets the main program";

  // Unit 0 holds the stabilised input, not the host's texture.
  EXPECT_EQ(seen.inputTexture, 0);
  EXPECT_EQ(seen.unit[0], name(kiv::test::ReadHalf(fx.StabInputTargets())))
      << "the stabilised input";
  EXPECT_EQ(seen.maskField, 1);
  EXPECT_EQ(seen.unit[1], name(kiv::test::ReadHalf(fields.maskField)));
  EXPECT_EQ(seen.motionField, 3);
  EXPECT_EQ(seen.unit[3], name(kiv::test::ReadHalf(fields.motionField)));
  EXPECT_EQ(seen.physField, 5);
  EXPECT_EQ(seen.unit[5], name(fields.physics.ReadField()));
  EXPECT_EQ(seen.revealField, 6);
  EXPECT_EQ(seen.unit[6], name(kiv::test::ReadHalf(fx.RevealFieldTargets())));
  EXPECT_EQ(seen.unit[15], 0) << "no inertia field below 4,000,000 pixels";
  EXPECT_EQ(seen.fxInertiaPre, 0.0f);

  // maxUV is the picture's share of its padded texture: 200 / 256 = 0.78125 and 12 / 16 = 0.75.
  EXPECT_FLOAT_EQ(seen.maxUV[0], 200.0f / 256.0f);
  EXPECT_FLOAT_EQ(seen.maxUV[1], 12.0f / 16.0f);
  // One texel of a field twice the 240 x 16 output in each direction: 1 / 480 and 1 / 32.
  EXPECT_FLOAT_EQ(seen.fieldTexel[0], 1.0f / 480.0f);
  EXPECT_FLOAT_EQ(seen.fieldTexel[1], 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(seen.resolution[0], 240.0f) << "the host's value on the direct route";
  EXPECT_FLOAT_EQ(seen.resolution[1], 16.0f);
}

}  // namespace
