// Stages "hist", "pre" and "state": the echo ring of past input frames, the effect's
// pre-pass and its state passes, and the main-pass inputs they leave behind.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "framework/extra_pass_sizes.h"
#include "framework/fx_base.h"
#include "framework/pass_bindings.h"

namespace {

// The same units as the main pass, so a texture never changes unit between passes.
using Unit = FXBase::MainUnit;
// The main pass always gets all four echo sampler names, whatever the ring length. Names past the
// ring repeat its oldest slot.
constexpr int kEchoNames = 4;

const std::string kEchoSamplers[kEchoNames] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};

// Leaves `unit` as the active unit. Callers that need unit 0 active afterwards reset it
// themselves.
void BindUnit(int unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, texture);
}

void UnbindUnits(std::initializer_list<int> units) {
  for (int unit : units) BindUnit(unit, 0);
  glActiveTexture(GL_TEXTURE0);
}

// Each stage calls this after drawing into its own targets, so that whatever follows draws at the
// host viewport again.
void RestoreHostViewport(const kiv::FrameInputs& in) {
  glViewport(in.viewportX, in.viewportY, in.viewportWidth, in.viewportHeight);
}

// Inputs the pre and state passes share with the main pass: the input picture, the
// analysis fields and the bar clock.
void BindFrameInputs(kiv::PassBindings& bind, const kiv::FrameInputs& in, bool motion) {
  kiv::ShaderProgram& program = bind.Program();
  bind.Texture("inputTexture", Unit::kInput, in.inputTexture);
  program.SetUniform("maxUV", in.maxUV[0], in.maxUV[1]);
  bind.Texture("maskField", Unit::kMaskField, in.maskField);
  // Texel size of the analysis fields. The max(1, ...) keeps a zero field size, such as the
  // default fieldHeight of 0, from dividing by zero.
  program.SetUniform("fieldTexel", 1.0f / static_cast<float>(std::max(1, in.fieldWidth)),
                     1.0f / static_cast<float>(std::max(1, in.fieldHeight)));
  program.SetUniform("beatClock", in.beatClock);
  // The motion field is bound only when motion detection is on.
  if (motion) bind.Texture("motionField", Unit::kMotionField, in.motionField);
  bind.Texture("physField", Unit::kPhysField, in.physField);
}

kiv::Size SizeOf(const int size[2]) { return kiv::Size{size[0], size[1]}; }

// On failure the stages store an empty kiv::Size here, and each user checks Positive() before
// touching the matching target.
void Store(int size[2], kiv::Size value) {
  size[0] = value.width;
  size[1] = value.height;
}

}  // namespace

// Copies the input picture into a ring of at most four targets sized from the viewport. A new size
// or a missing slot 0 remakes the whole ring and forces a refill.
void FXBase::RunEchoStage(const kiv::FrameInputs& in) {
  if (echoFrames <= 0) return;
  const int frames = std::min(echoFrames, 4);
  const kiv::Size size = kiv::ViewportPassSize(in.viewportWidth, in.viewportHeight, echoScale);

  bool refill = false;
  if (size != SizeOf(echoSize_) || !echoRing_[0].Exists()) {
    for (kiv::RenderTarget& slot : echoRing_) slot.Release();
    bool created = true;
    // Creation stops at the first failure. Every slot is then released and the stored size becomes
    // empty, so the stage returns below without drawing.
    for (int i = 0; i < frames && created; ++i) {
      created = echoRing_[i].Create(size.width, size.height, GL_RGBA8);
    }
    if (!created) {
      for (kiv::RenderTarget& slot : echoRing_) slot.Release();
    }
    Store(echoSize_, created ? size : kiv::Size{});
    refill = true;
  }

  const double t = in.hostTime;
  refill = refill || kiv::EchoNeedsRefill(lastEchoCaptureTime_, t);
  // With no capture yet, lastEchoCaptureTime_ is -1 and elapsed is large, but refill already
  // covers that case.
  const double elapsed = t - lastEchoCaptureTime_;
  const auto delay = ParameterByName("Delay");
  const float interval =
      kiv::EchoCaptureInterval(delay != nullptr, delay ? delay->GetValue() : 0.0f, echoInterval);
  // A capture happens on a refill or once `interval` seconds have passed. With an interval of 0.1
  // and the last capture at 2.0, a frame at 2.05 captures nothing, while one at 2.1 writes into
  // echoHead_.
  if (!SizeOf(echoSize_).Positive() || !(refill || elapsed >= interval)) return;
  if (!programs_.inputCopy.Ready()) return;

  {
    kiv::PassBindings bind(programs_.inputCopy);
    bind.Texture("inputTexture", Unit::kInput, in.inputTexture);
    bind.Program().SetUniform("maxUV", in.maxUV[0], in.maxUV[1]);
    auto capture = [&](int slot) {
      const kiv::PassScope scope(echoRing_[slot]);
      Quad().Draw();
      echoCaptureTimes_[slot] = t;
    };
    // A refill writes the same picture into every slot at time t, so all ages start at zero and
    // the head returns to slot 0.
    if (refill) {
      for (int slot = 0; slot < frames; ++slot) capture(slot);
      echoHead_ = 0;
    } else {
      capture(echoHead_);
      // The head wraps around the ring; with 3 frames the writes go to slots 0, 1, 2, 0 and so on.
      echoHead_ = (echoHead_ + 1) % frames;
    }
  }
  // Updated only when a capture happened; the early returns above leave it alone.
  lastEchoCaptureTime_ = t;
  RestoreHostViewport(in);
}

// Draws the effect's pre program once into preTarget_. The result is later bound as preTex for the
// state and main passes.
void FXBase::RunPreStage(const kiv::FrameInputs& in) {
  if (!preEnabled) return;
  const kiv::Size size = kiv::PreTargetSize(preSize[0], preSize[1], in.renderWidth,
                                                in.renderHeight, preScale, preMaxPixels);
  if (size != SizeOf(preTargetSize_) || !preTarget_.Exists()) {
    preTarget_.Release();
    // A fixed size means the effect reads the target as a table: it gets full floats.
    const GLenum format = preSize[0] > 0 ? GL_RGBA32F : GL_RGBA16F;
    // A non-positive size or a failed Create leaves preTargetSize_ empty, so the later binds skip
    // preTex. Because preTarget_ then does not exist, the next frame tries again.
    const bool created = size.Positive() && preTarget_.Create(size.width, size.height, format);
    Store(preTargetSize_, created ? size : kiv::Size{});
    if (!created) return;
  }
  if (!programs_.pre.Ready()) return;

  {
    const kiv::PassScope scope(preTarget_);
    kiv::PassBindings bind(programs_.pre);
    kiv::ShaderProgram& program = bind.Program();
    SendStandardUniforms(program);
    SendParameterUniforms(program);
    // The pre pass gets the render size as its resolution, while the state pass below gets the
    // viewport size.
    program.SetUniform("resolution", static_cast<float>(in.renderWidth),
                       static_cast<float>(in.renderHeight));
    BindFrameInputs(bind, in, motionEnabled);
    program.SetUniform("preTexel", 1.0f / static_cast<float>(size.width),
                       1.0f / static_cast<float>(size.height));
    Quad().Draw();
  }
  RestoreHostViewport(in);
}

// Runs the state program stateIterations times, ping-ponging between two RGBA16F halves: each pass
// reads Read(), draws into Write(), then calls Flip().
void FXBase::RunStateStage(const kiv::FrameInputs& in) {
  if (!stateEnabled) return;
  const kiv::Size size = kiv::ViewportPassSize(in.viewportWidth, in.viewportHeight, stateScale);

  bool fresh = false;
  if (size != SizeOf(stateSize_) || !stateTex_.half[0].Exists()) {
    stateTex_.Release();
    const bool created = stateTex_.half[0].Create(size.width, size.height, GL_RGBA16F) &&
                         stateTex_.half[1].Create(size.width, size.height, GL_RGBA16F);
    // If only the second half fails, both halves are released so that no lone half remains.
    if (!created) stateTex_.Release();
    Store(stateSize_, created ? size : kiv::Size{});
    fresh = created;
  }

  const double t = in.hostTime;
  // The state clock advances on every call, even when nothing is drawn, so a pause is measured
  // from the last call, not the last draw.
  const kiv::StateStep step = kiv::NextStateStep(lastStateTime_, t);
  lastStateTime_ = t;
  const bool exists = SizeOf(stateSize_).Positive();
  // A newly made pair, or a reset clock such as after a 2 s pause, clears both halves and restarts
  // at 1/60 s.
  if (fresh || step.fresh) {
    stateDt_ = 1.0f / 60.0f;
    if (exists) {
      stateTex_.half[0].Clear();
      stateTex_.half[1].Clear();
    }
  } else {
    // NextStateStep has already clamped this step to the range 1/240..1/15 s.
    stateDt_ = step.dt;
  }
  if (!exists || !programs_.state.Ready()) return;

  {
    kiv::PassBindings bind(programs_.state);
    kiv::ShaderProgram& program = bind.Program();
    SendStandardUniforms(program);
    SendParameterUniforms(program);
    program.SetUniform("resolution", static_cast<float>(in.viewportWidth),
                       static_cast<float>(in.viewportHeight));
    BindFrameInputs(bind, in, motionEnabled);
    program.SetUniform("stateTexel", 1.0f / static_cast<float>(size.width),
                       1.0f / static_cast<float>(size.height));
    program.SetUniform("stateDt", stateDt_);
    if (preEnabled && SizeOf(preTargetSize_).Positive()) {
      bind.Texture("preTex", Unit::kPreTex, preTarget_.Texture());
      program.SetUniform("preTexel", 1.0f / static_cast<float>(preTargetSize_[0]),
                         1.0f / static_cast<float>(preTargetSize_[1]));
    }
    // Each pass reads the one before it; the last result ends up as the read half.
    for (int i = 0; i < stateIterations; ++i) {
      program.SetUniform("stateIter", i);
      // Rebound on every iteration because Flip swaps which half is read. With stateIterations at
      // 0 nothing is drawn and the halves keep their previous contents.
      bind.Texture("stateTex", Unit::kStateTex, stateTex_.Read().Texture());
      {
        const kiv::PassScope scope(stateTex_.Write());
        Quad().Draw();
      }
      // After the last iteration, Read() holds the newest result, which BindExtraMainInputs binds
      // for the main pass.
      stateTex_.Flip();
    }
  }
  RestoreHostViewport(in);
}

// Binds the results of the echo, state and pre stages to fixed units for the main pass. A block is
// skipped, leaving its uniforms unset, when its stage is off or its target is absent.
void FXBase::BindExtraMainInputs(kiv::ShaderProgram& program, const kiv::FrameInputs& in) {
  if (echoFrames > 0 && SizeOf(echoSize_).Positive()) {
    const int frames = std::min(echoFrames, 4);
    float age[kEchoNames];
    for (int i = 0; i < kEchoNames; ++i) {
      // Example with 3 frames and the head at 1: echoTex0 reads slot 0 (newest), echoTex1 reads
      // slot 2, and echoTex2 and echoTex3 both read slot 1 (oldest).
      const int slot = kiv::EchoSlot(i, echoHead_, frames);
      BindUnit(Unit::kEchoTex0 + i, echoRing_[slot].Texture());
      program.SetUniform(kEchoSamplers[i], Unit::kEchoTex0 + i);
      // Seconds since this slot was captured, clamped at 0 when the clock went back.
      age[i] = static_cast<float>(std::max(0.0, in.hostTime - echoCaptureTimes_[slot]));
    }
    program.SetUniform("echoAge", age[0], age[1], age[2], age[3]);
    program.SetUniform("echoCount", frames);
  }
  if (stateEnabled && SizeOf(stateSize_).Positive()) {
    BindUnit(Unit::kStateTex, stateTex_.Read().Texture());
    program.SetUniform("stateTex", Unit::kStateTex);
    program.SetUniform("stateTexel", 1.0f / static_cast<float>(stateSize_[0]),
                       1.0f / static_cast<float>(stateSize_[1]));
    program.SetUniform("stateDt", stateDt_);
  }
  if (preEnabled && SizeOf(preTargetSize_).Positive()) {
    BindUnit(Unit::kPreTex, preTarget_.Texture());
    program.SetUniform("preTex", Unit::kPreTex);
    program.SetUniform("preTexel", 1.0f / static_cast<float>(preTargetSize_[0]),
                       1.0f / static_cast<float>(preTargetSize_[1]));
  }
  glActiveTexture(GL_TEXTURE0);
}

// Clears every unit BindExtraMainInputs may use, whether or not it was bound this frame.
void FXBase::UnbindExtraMainInputs() {
  UnbindUnits({Unit::kPreTex, Unit::kStateTex, Unit::kEchoTex0, Unit::kEchoTex0 + 1,
               Unit::kEchoTex0 + 2, Unit::kEchoTex0 + 3});
}

// Frees all targets and resets every stored size and clock to "never". The next frame therefore
// remakes everything, refills the echo ring and restarts the state at 1/60 s.
void FXBase::ReleaseExtraPasses() {
  preTarget_.Release();
  stateTex_.Release();
  for (kiv::RenderTarget& slot : echoRing_) slot.Release();
  Store(preTargetSize_, kiv::Size{});
  Store(stateSize_, kiv::Size{});
  Store(echoSize_, kiv::Size{});
  echoHead_ = 0;
  lastEchoCaptureTime_ = -1.0;
  lastStateTime_ = -1.0;
}
