// Temporal stabilisation: stage "stab" with the input stabilisation (and the motion
// history it feeds), and the field stabilisation of stage "fields".
#include "framework/fx_base.h"
#include "framework/pass_bindings.h"
#include "framework/pass_timer.h"
#include "framework/perf_texts.h"

void FXBase::RunStabStage(kiv::FrameInputs& in, const ffgl::TextureRecord& input) {
  // Both stabilisations use the floor from the previous frame's step; stage "fields"
  // computes this frame's step afterwards.
  frame_.edgeSmooth = ParamValue("Edge_Smooth", 0.8f);
  frame_.amin = kiv::StabilisationFloor(frame_.edgeSmooth, frameStep_);

  const bool reveal =
      motionReveal && ParamValue("Motion_Mode", 0.0f) > 0.5f && ParamValue("Motion", 1.0f) > 0.001f;
  const bool wanted = ParamValue("Scope", 1.0f) >= 0.5f && frame_.edgeSmooth > 0.001f;
  if (!wanted && !reveal) {
    stabActive_ = false;
    historyActive_ = false;
    return;
  }
  if (!stabActive_) {
    stabWarmup_.Restart();
    historyWarmup_.Restart();
  }
  if (reveal && !historyActive_) historyWarmup_.Restart();
  stabActive_ = true;
  historyActive_ = reveal;

  const kiv::Size size = kiv::StabInputSize(static_cast<int>(input.hardwareWidth),
                                            static_cast<int>(input.hardwareHeight), in.renderScale,
                                            {in.renderWidth, in.renderHeight});
  // Without the pair the frame goes on with the host's picture; the next frame retries.
  if (!EnsureStabInput(size)) return;
  kiv::ShaderProgram* stabilisation = StabilisationFor(size, input);
  if (stabilisation == nullptr) return;

  bool historyReady = false;
  if (reveal) {
    if (!historyFailed_ && (!programs_.motionChange.Ready() || !programs_.motionHistory.Ready())) {
      historyFailed_ =
          !BuildListed(&Programs::motionChange) || !BuildListed(&Programs::motionHistory);
    }
    historyReady = !historyFailed_ && EnsureRevealField(size);
  }

  RunInputStabilisation(*stabilisation, input.handle);
  // Holds the whole hardware texture, so maxUV applies to it unchanged.
  in.inputTexture = stabInput_.Read().Texture();
  if (historyReady) RunMotionHistory();
}

bool FXBase::EnsureStabInput(kiv::Size size) {
  if (size == stabInputSize_ && stabInput_.half[0].Exists()) return true;
  stabInput_.Release();
  // The reveal trail covers the same picture at the same size.
  revealField_.Release();
  revealChange_.Release();
  stabInputSize_ = {};
  if (!stabInput_.half[0].Create(size.width, size.height, GL_RGBA8) ||
      !stabInput_.half[1].Create(size.width, size.height, GL_RGBA8)) {
    stabInput_.Release();
    return false;
  }
  stabInputSize_ = size;
  stabWarmup_.Restart();
  historyWarmup_.Restart();
  return true;
}

kiv::ShaderProgram* FXBase::StabilisationFor(kiv::Size size, const ffgl::TextureRecord& input) {
  // A pair of the input texture's size reads it texel for texel; one capped below it has
  // the input filtered down, by a program built the first time it is needed.
  const kiv::Size inputSize{static_cast<int>(input.hardwareWidth),
                            static_cast<int>(input.hardwareHeight)};
  if (size == inputSize) return &programs_.inputStabilisation;
  if (!programs_.inputStabilisationScaled.Ready() && !stabScaledFailed_) {
    stabScaledFailed_ = !BuildListed(&Programs::inputStabilisationScaled);
  }
  // Without it the frame goes on with the host's picture.
  return stabScaledFailed_ ? nullptr : &programs_.inputStabilisationScaled;
}

void FXBase::RunInputStabilisation(kiv::ShaderProgram& program, GLuint hostInput) {
  const kiv::perf::FieldPassScope timed(kiv::perf::kInputStabPass);
  {
    const kiv::PassScope scope(stabInput_.Write());
    kiv::PassBindings bind(program);
    bind.Texture("inputTexture", 0, hostInput);
    bind.Texture("prevTex", 1, stabInput_.Read().Texture());
    bind.Program().SetUniform("amin", frame_.amin);
    bind.Program().SetUniform("warm", stabWarmup_.Warm());
    Quad().Draw();
  }
  stabInput_.Flip();
  stabWarmup_.CountDown();
}

void FXBase::RunFieldStabilisation() {
  const kiv::perf::FieldPassScope timed(kiv::perf::kFieldStabPass);
  kiv::TargetPair& maskField = fields_.maskField;
  {
    // The maskField write half and, beside it, the track field the physics step reads.
    const kiv::DualOutputFramebuffer& both = fields_.MaskWriteBoth();
    const kiv::PassScope scope(both.Framebuffer(), both.Width(), both.Height());
    kiv::PassBindings bind(programs_.fieldStabilisation);
    bind.Texture("curTex", 0, fields_.maskRaw.Texture());
    bind.Texture("prevTex", 1, maskField.Read().Texture());
    // With "Edge_Smooth" off the field passes straight through.
    bind.Program().SetUniform("amin", frame_.edgeSmooth > 0.001f ? frame_.amin : 1.0f);
    bind.Program().SetUniform("warm", fieldStabWarmup_.Warm());
    Quad().Draw();
  }
  maskField.Flip();
  fieldStabWarmup_.CountDown();
}
