/*
 * Binds each debris pass's textures to fixed units, sets its uniforms and draws one screen quad
 * into its target. The simulation step sets every uniform once, then draws the same quad four
 * times, changing only the stage. DrawDebris chains the reach pass, the piece-list pass that reads
 * the reach texture, and the final render, in that order, each later pass reading what the earlier
 * ones wrote.
 */
#include "debris/debris_passes.h"

#include <cassert>

#include "framework/pass_bindings.h"

namespace kiv {
namespace {

// Texture units of the passes.
namespace sim {
// Each pass numbers its units from 0; in the simulation S3 sits at unit 7, apart from S0..S2 at
// units 1 to 3.
constexpr int kPicture = 0, kS0 = 1, kS1 = 2, kS2 = 3, kPhys = 4, kField = 5, kMotion = 6, kS3 = 7;
}
namespace atlas {
constexpr int kPicture = 0, kPrevious = 1, kS0 = 2, kS2 = 3;
}
namespace render {
// The render binds S0..S3 at kS0 + s, units 2 to 5, so the piece list and reach take units 6 and 7
// just past them.
constexpr int kPicture = 0, kAtlas = 1, kS0 = 2, kPieceList = 6, kReach = 7;
}
namespace reach {
// The reach pass binds S0..S3 at units 0 to 3.
constexpr int kS0 = 0;
}
namespace list {
constexpr int kReach = 0;
}

// Indexed by state number, so the loops bind S<s> to the sampler of the same number.
const char* const kStateSamplers[kDebrisStateTextures] = {"s0Tex", "s1Tex", "s2Tex", "s3Tex"};

// The material constants the render and its reach pass read; a program without one of
// them skips it.
void SetRenderMaterial(ShaderProgram& program, const DebrisMaterial& m) {
  program.SetUniform("mLife", m.mLife);
  program.SetUniform("mStretch", m.mStretch);
  program.SetUniform("mExpand", m.mExpand);
  program.SetUniform("mTwinkle", m.mTwinkle);
  program.SetUniform("mAdditive", m.mAdditive);
  program.SetUniform("mQuant", m.mQuant);
  program.SetUniform("mFlutA", m.mFlutA);
  program.SetUniform("mFlutW", m.mFlutW);
  program.SetUniform("mShape", m.mShape);
}

}  // namespace

void RunSimulationStep(ShaderProgram& program, const ScreenQuad& quad, const SimulationInputs& in,
                       RenderTarget* const out[kDebrisStateTextures]) {
  // Every pass that takes a material dereferences it, so callers must set one; the assert catches
  // a null only in builds without NDEBUG.
  assert(in.material != nullptr && "RunSimulationStep needs a material");
  const DebrisMaterial& m = *in.material;
  PassBindings bind(program);
  bind.Texture("fxTex", sim::kPicture, in.picture);
  bind.Texture("s0Tex", sim::kS0, in.state[0]);
  bind.Texture("s1Tex", sim::kS1, in.state[1]);
  bind.Texture("s2Tex", sim::kS2, in.state[2]);
  bind.Texture("physTex", sim::kPhys, in.physField);
  bind.Texture("fieldTex", sim::kField, in.maskField);
  bind.Texture("motionTex", sim::kMotion, in.motionField);
  bind.Texture("s3Tex", sim::kS3, in.state[3]);
  program.SetUniform("useMotion", in.useMotion ? 1.0f : 0.0f);
  program.SetUniform("dt", in.dt);
  program.SetUniform("amount", in.amount);
  program.SetUniform("inertia", in.inertia);
  program.SetUniform("seed", in.seed);
  program.SetUniform("aspect", in.aspect);
  // The "Collide" parameter scales the material's strength: 0.5 over a material value of 0.8 sends
  // 0.4, and 0 from either sends 0.
  program.SetUniform("mCollide", in.collide * m.mCollide);
  program.SetUniform("mFloor", in.ground);
  program.SetUniform("mG", m.mG);
  program.SetUniform("mTau", m.mTau);
  program.SetUniform("mInherit", m.mInherit);
  program.SetUniform("mPop", m.mPop);
  program.SetUniform("mSpin", m.mSpin);
  program.SetUniform("mLife", m.mLife);
  program.SetUniform("mSizeMin", m.mSizeMin);
  program.SetUniform("mSizeMax", m.mSizeMax);
  program.SetUniform("mSpawn", m.mSpawn);
  program.SetUniform("mDrip", m.mDrip);
  program.SetUniform("mTurb", m.mTurb);
  program.SetUniform("mSizeBy", m.mSizeBy);
  program.SetUniform("mRest", m.mRest);
  program.SetUniform("mFric", m.mFric);
  // Every pass computes the whole step and keeps the part its target holds.
  for (int stage = 0; stage < kDebrisStateTextures; ++stage) {
    // The stage is the only uniform that changes between the four draws; every draw reads the same
    // read halves, so no stage sees another stage's output of this step.
    program.SetUniform("stage", static_cast<float>(stage));
    const PassScope scope(*out[stage]);
    quad.Draw();
  }
}

void RunAtlasCapture(ShaderProgram& program, const ScreenQuad& quad, const AtlasInputs& in,
                     const RenderTarget& out) {
  const PassScope scope(out);
  PassBindings bind(program);
  bind.Texture("fxTex", atlas::kPicture, in.picture);
  bind.Texture("prevAtlas", atlas::kPrevious, in.prevAtlas);
  bind.Texture("s0Tex", atlas::kS0, in.s0);
  bind.Texture("s2Tex", atlas::kS2, in.s2);
  program.SetUniform("aspect", in.aspect);
  quad.Draw();
}

void RunPieceReach(ShaderProgram& program, const ScreenQuad& quad, const RenderInputs& in,
                   const RenderTarget& out) {
  assert(in.material != nullptr && "RunPieceReach needs a material");
  const PassScope scope(out);
  PassBindings bind(program);
  for (int s = 0; s < kDebrisStateTextures; ++s) {
    bind.Texture(kStateSamplers[s], reach::kS0 + s, in.state[s]);
  }
  program.SetUniform("lastDt", in.lastDt);
  program.SetUniform("aspect", in.aspect);
  SetRenderMaterial(program, *in.material);
  quad.Draw();
}

void RunPieceList(ShaderProgram& program, const ScreenQuad& quad, GLuint reach, float aspect,
                  int width, int height, const RenderTarget& out) {
  const PassScope scope(out);
  PassBindings bind(program);
  bind.Texture("reachTex", list::kReach, reach);
  // viewSize is the viewport the render will cover, since DrawDebris passes that viewport's width
  // and height.
  program.SetUniform("viewSize", static_cast<float>(width), static_cast<float>(height));
  program.SetUniform("listTile", kPieceListTile);
  program.SetUniform("aspect", aspect);
  quad.Draw();
}

void RunDebrisRender(ShaderProgram& program, const ScreenQuad& quad, const RenderInputs& in) {
  assert(in.material != nullptr && "RunDebrisRender needs a material");
  GLint viewport[4] = {0, 0, 0, 0};
  // The bound viewport's origin goes to the shader, so the viewport must be set before this call.
  glGetIntegerv(GL_VIEWPORT, viewport);
  PassBindings bind(program);
  bind.Texture("fxTex", render::kPicture, in.picture);
  bind.Texture("atlasTex", render::kAtlas, in.atlas);
  for (int s = 0; s < kDebrisStateTextures; ++s) {
    bind.Texture(kStateSamplers[s], render::kS0 + s, in.state[s]);
  }
  bind.Texture("pieceListTex", render::kPieceList, in.pieceList);
  bind.Texture("reachTex", render::kReach, in.reach);
  program.SetUniform("viewOrigin", static_cast<float>(viewport[0]),
                     static_cast<float>(viewport[1]));
  program.SetUniform("listTile", kPieceListTile);
  program.SetUniform("lastDt", in.lastDt);
  program.SetUniform("aspect", in.aspect);
  program.SetUniform("ptime", in.ptime);
  SetRenderMaterial(program, *in.material);
  quad.Draw();
}

void DrawDebris(DebrisPrograms& programs, const ScreenQuad& quad, RenderInputs in,
                PieceLists& lists) {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Cleared on the copy so that handles from the caller never reach the render when lists.Prepare
  // fails.
  in.pieceList = 0;
  in.reach = 0;
  if (lists.Prepare(viewport[2], viewport[3])) {
    // Reach runs first: the list pass reads its texture to decide which pieces each tile visits.
    RunPieceReach(programs.reach, quad, in, lists.Reach());
    RunPieceList(programs.pieceList, quad, lists.Reach().Texture(), in.aspect, viewport[2],
                 viewport[3], lists.Tiles());
    in.pieceList = lists.Tiles().Texture();
    in.reach = lists.Reach().Texture();
  }
  // The program is picked by the material's mShape.
  RunDebrisRender(programs.Render(in.material->mShape), quad, in);
}

}  // namespace kiv
