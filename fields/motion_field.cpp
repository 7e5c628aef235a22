// Motion: the field-size motion field of stage "fields" and the motion history that
// stage "stab" keeps for the motion reveal.
#include "framework/fx_base.h"
#include "framework/pass_bindings.h"
#include "framework/pass_timer.h"
#include "framework/perf_texts.h"

void FXBase::RunMotionField(const kiv::FrameInputs& in) {
  const kiv::perf::FieldPassScope timed(kiv::perf::kMotionPass);
  kiv::TargetPair& motion = fields_.motionField;
  {
    const kiv::PassScope scope(motion.Write());
    kiv::PassBindings bind(programs_.motionField);
    kiv::ShaderProgram& program = bind.Program();
    // This frame's luminance, from the mask pass's taps of the input picture.
    bind.Texture("lumaTex", 0, fields_.motionLuma.Texture());
    bind.Texture("prevTex", 1, motion.Read().Texture());
    program.SetUniform("fieldTexel", 1.0f / static_cast<float>(in.fieldWidth),
                       1.0f / static_cast<float>(in.fieldHeight));
    program.SetUniform("sens", ParamValue("Motion_Sens", 0.5f));
    // The stored step is still the previous frame's here.
    program.SetUniform("decay", kiv::TimeDecay(ParamValue("Motion_Decay", 0.9f), frameStep_));
    program.SetUniform("warm", motionWarmup_.Warm());
    Quad().Draw();
  }
  motion.Flip();
  motionWarmup_.CountDown();
}

bool FXBase::EnsureRevealField(kiv::Size size) {
  if (revealField_.half[0].Exists()) return true;
  historyWarmup_.Restart();
  // The change marks are written whole every frame before they are read: never cleared.
  if (revealField_.half[0].Create(size.width, size.height, GL_RGBA8) &&
      revealField_.half[1].Create(size.width, size.height, GL_RGBA8) &&
      revealChange_.Create(size.width, size.height, GL_RGBA8)) {
    // The history pass carries the old trail even while warming up, so new targets
    // must not hand it whatever memory the driver gave them.
    revealField_.half[0].Clear();
    revealField_.half[1].Clear();
    return true;
  }
  revealField_.Release();
  revealChange_.Release();
  return false;
}

void FXBase::RunMotionHistory() {
  const kiv::Size size = stabInputSize_;
  {
    const kiv::perf::FieldPassScope timed(kiv::perf::kRevealChangePass);
    // Each texel's change is tested once here; the history counts nine of them per texel.
    const kiv::PassScope scope(revealChange_);
    kiv::PassBindings bind(programs_.motionChange);
    // The input stabilisation has just flipped: its read half is this frame's picture,
    // the other half the previous frame's.
    bind.Texture("curTex", 0, stabInput_.Read().Texture());
    bind.Texture("prevTex", 1, stabInput_.Write().Texture());
    bind.Program().SetUniform("thr", 0.14f - 0.11f * ParamValue("Motion_Sens", 0.6f));
    Quad().Draw();
  }
  {
    const kiv::perf::FieldPassScope timed(kiv::perf::kRevealHistoryPass);
    const kiv::PassScope scope(revealField_.Write());
    kiv::PassBindings bind(programs_.motionHistory);
    kiv::ShaderProgram& program = bind.Program();
    bind.Texture("changeTex", 0, revealChange_.Texture());
    bind.Texture("histTex", 2, revealField_.Read().Texture());
    program.SetUniform("texel", 1.0f / static_cast<float>(size.width),
                       1.0f / static_cast<float>(size.height));
    program.SetUniform("decay", kiv::TimeDecay(ParamValue("Motion_Decay", 0.92f), frameStep_));
    const bool warm = historyWarmup_.Warm() > 0.5f && stabWarmup_.Warm() > 0.5f;
    program.SetUniform("warm", warm ? 1.0f : 0.0f);
    Quad().Draw();
  }
  revealField_.Flip();
  historyWarmup_.CountDown();
}
