/*
 * Prepares and runs one debris frame over the picture the main pass drew. Prepare builds the
 * programs and acquires the picture and state targets, and Run then steps the pieces into the
 * state's write halves, captures newborn pieces into the atlas, flips the halves and draws. Run
 * does nothing unless Prepare has succeeded.
 */
#include "debris/debris.h"

#include "debris/debris_material.h"
#include "debris/debris_passes.h"

namespace kiv {

bool Debris::Prepare(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (!programs_.Ready()) {
    // A build that failed once is not attempted again each frame; only Release clears the flag.
    if (buildFailed_) return false;
    if (!programs_.Build()) {
      buildFailed_ = true;
      return false;
    }
  }
  if (!picture_.Acquire(width, height)) return false;
  if (!targets_.AllExist() && !targets_.Create()) return false;
  // Positions are relative to the picture: a new size keeps the pieces where they are.
  prepared_ = {width, height};
  return true;
}

void Debris::Run(const DebrisFrame& frame, const ScreenQuad& quad) {
  const RenderTarget* picture = Picture();
  if (picture == nullptr || !targets_.AllExist() || !programs_.Ready()) return;
  clock_.Advance(frame.dt);
  // The picture's aspect, shared by all three passes: 1920 x 1080 gives about 1.778.
  const float aspect = static_cast<float>(prepared_.width) / static_cast<float>(prepared_.height);
  const DebrisMaterial& material = SelectDebrisMaterial(frame.material, frame.autoMaterial);

  SimulationInputs step;
  step.picture = picture->Texture();
  for (int s = 0; s < kDebrisStateTextures; ++s) step.state[s] = targets_.ReadState(s).Texture();
  step.physField = frame.physField;
  step.maskField = frame.maskField;
  // Without a motion field the sampler still needs a texture; the shader does not read it.
  step.useMotion = frame.motionField != 0;
  step.motionField = step.useMotion ? frame.motionField : frame.maskField;
  step.dt = frame.dt;
  step.amount = frame.amount;
  step.inertia = frame.inertia;
  step.seed = clock_.Seed();
  step.aspect = aspect;
  step.collide = frame.collide;
  step.ground = frame.ground;
  step.material = &material;
  RenderTarget* const written[kDebrisStateTextures] = {
      &targets_.WriteState(0), &targets_.WriteState(1), &targets_.WriteState(2),
      &targets_.WriteState(3)};
  RunSimulationStep(programs_.simulation, quad, step, written);

  AtlasInputs capture;
  capture.picture = picture->Texture();
  capture.prevAtlas = targets_.ReadAtlas().Texture();
  // The atlas reads the write halves, the state just stepped, because the flip only comes after
  // it.
  capture.s0 = targets_.WriteState(0).Texture();
  capture.s2 = targets_.WriteState(2).Texture();
  capture.aspect = aspect;
  RunAtlasCapture(programs_.atlas, quad, capture, targets_.WriteAtlas());

  // After the flip the read halves hold this frame's state, which the draw below reads.
  targets_.Flip();

  // DrawDebris reads the bound viewport to size its piece lists, so the host's viewport has to be
  // set here, after the passes above have drawn into their own targets.
  glViewport(frame.viewport[0], frame.viewport[1], frame.viewport[2], frame.viewport[3]);
  RenderInputs draw;
  draw.picture = picture->Texture();
  draw.atlas = targets_.ReadAtlas().Texture();
  for (int s = 0; s < kDebrisStateTextures; ++s) draw.state[s] = targets_.ReadState(s).Texture();
  draw.lastDt = frame.dt;
  draw.aspect = aspect;
  draw.ptime = clock_.Time();
  draw.material = &material;
  DrawDebris(programs_, quad, draw, lists_);
}

void Debris::Release() {
  programs_.Release();
  targets_.Release();
  lists_.Release();
  picture_.Release();
  prepared_ = {};
  buildFailed_ = false;
}

}  // namespace kiv
