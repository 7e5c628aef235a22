// The per-frame work of every instance: eight stages, always in this order.
#include <optional>

#include "framework/fx_base.h"
#include "framework/pass_bindings.h"

namespace {

void SetViewport(const kiv::FrameInputs& in) {
  glViewport(in.viewportX, in.viewportY, in.viewportWidth, in.viewportHeight);
}

}  // namespace

float FXBase::ParamValue(std::string_view name, float absent) const {
  const auto& params = Params();
  for (std::uint32_t index = 0; index < params.size(); ++index) {
    const ffglqs::Param& param = *params[index];
    if (param.GetName() != name) continue;
    // Option values are kept valid by the value model; slider values arrive as the host
    // sent them and are held to their range here (the main program still gets them as sent).
    const auto* range = dynamic_cast<const ffglqs::ParamRange*>(&param);
    if (range == nullptr) return param.GetValue();
    return kiv::UsableValue(range->GetValue(), range->GetRange().min, range->GetRange().max,
                            Record(index)->defaultValue);
  }
  return absent;
}

ffgl::Result FXBase::RenderFrame(const ffgl::FrameRecord& frame) {
  // Without a picture to read nothing is drawn and the host's framebuffer stays as it is.
  const ffgl::TextureRecord* usable = ffgl::UsableInput(frame);
  if (usable == nullptr) return ffgl::kFailure;
  const ffgl::TextureRecord& input = *usable;
  kiv::FrameInputs in;
  if (!EnterFrame(input, in)) return ffgl::kFailure;

  PassMark(Stage::kStab);
  RunStabStage(in, input);

  PassMark(Stage::kFields);
  RunFieldsStage(in);
  in.maskField = fields_.maskField.Read().Texture();
  in.motionField = motionEnabled ? fields_.motionField.Read().Texture() : 0;
  in.physField = fields_.physics.ReadField().Texture();

  PassMark(Stage::kHist);
  RunEchoStage(in);
  PassMark(Stage::kPre);
  RunPreStage(in);
  PassMark(Stage::kState);
  RunStateStage(in);

  PassMark(Stage::kMain);
  const MainRoute route = ChooseMainRoute(in);
  RunMainPass(in, route);

  PassMark(Stage::kBlit);
  if (route == MainRoute::kScaled) RunBlit(in);

  PassMark(Stage::kDebris);
  if (route == MainRoute::kDebris) RunDebris(in);

  PassTimesEnd();
  PerfFrameEnd(in.viewportWidth, in.viewportHeight, in.renderScale);
  return ffgl::kSuccess;
}

// Sizes, the field set, the host viewport, the render scale and the bar clock.
bool FXBase::EnterFrame(const ffgl::TextureRecord& input, kiv::FrameInputs& in) {
  in.inputTexture = input.handle;
  in.maxUV[0] = static_cast<float>(input.width) / static_cast<float>(input.hardwareWidth);
  in.maxUV[1] = static_cast<float>(input.height) / static_cast<float>(input.hardwareHeight);
  const ffgl::Viewport& sdkViewport = GetViewport();
  in.fieldWidth = kiv::kFieldWidth;
  in.fieldHeight =
      kiv::FieldHeight(static_cast<int>(sdkViewport.width), static_cast<int>(sdkViewport.height));
  if (!EnsureFieldSet(in.fieldHeight)) return false;

  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  in.viewportX = viewport[0];
  in.viewportY = viewport[1];
  in.viewportWidth = viewport[2];
  in.viewportHeight = viewport[3];
  PerfFrameBegin();
  in.renderScale = kiv::RenderScale(ParamValue("Render_Scale", kiv::kScaleAuto), in.viewportWidth,
                                    in.viewportHeight);
  const kiv::Size render = kiv::RenderSize(in.viewportWidth, in.viewportHeight, in.renderScale);
  in.renderWidth = render.width;
  in.renderHeight = render.height;
  frame_.bigOutput = kiv::BigOutput(genericInertia, render);
  in.beatClock = barClock_.Advance(BarPhase());
  in.hostTime = HostTime();
  return true;
}

void FXBase::RunFieldsStage(const kiv::FrameInputs& in) {
  RunMaskPass(in);
  RunHorizontalBlur(in);
  RunVerticalBlur(in);
  RunFieldStabilisation();
  if (motionEnabled) RunMotionField(in);
  AdvanceFrameStep(in.hostTime);
  const float inertia = ParamValue("Inertia", 1.0f);
  RunPhysics(in, inertia);
  if (frame_.bigOutput && inertia > 0.0f && fields_.inertiaField.Exists()) {
    RunInertiaPrefilter(in);
  }
  SetViewport(in);
  OnFieldsReady();
}

FXBase::MainRoute FXBase::ChooseMainRoute(const kiv::FrameInputs& in) {
  scaledTargetSize_ = {};
  const int material = kiv::Nearest(ParamValue("Material", 0.0f));
  if (material != 0 && ParamValue("Debris", 0.0f) > 0.001f &&
      PrepareDebris(in.renderWidth, in.renderHeight)) {
    return MainRoute::kDebris;
  }
  if (in.renderScale < kiv::kScaledRouteBelow) {
    if (!programs_.plainCopy.Ready() && !copyFailed_) {
      copyFailed_ = !BuildListed(&Programs::plainCopy);
    }
    // Without the copy program or a pooled target the frame renders at full size.
    if (programs_.plainCopy.Ready() && scaledSlot_.Acquire(in.renderWidth, in.renderHeight)) {
      scaledTargetSize_ = {in.renderWidth, in.renderHeight};
      return MainRoute::kScaled;
    }
  }
  return MainRoute::kDirect;
}

void FXBase::RunMainPass(const kiv::FrameInputs& in, MainRoute route) {
  kiv::RenderTarget* target = nullptr;
  if (route == MainRoute::kScaled) target = scaledSlot_.Target();
  if (route == MainRoute::kDebris) target = debris_.Picture();
  // Off-screen routes draw into the pooled picture; the direct route into whatever
  // framebuffer the host bound, in its viewport.
  std::optional<kiv::PassScope> offScreen;
  if (target != nullptr) {
    offScreen.emplace(*target);
    target->Clear();
  }

  kiv::ShaderProgram& program = MainProgram();
  kiv::PassBindings bind(program);
  bind.Texture("inputTexture", MainUnit::kInput, in.inputTexture);
  program.SetUniform("maxUV", in.maxUV[0], in.maxUV[1]);
  program.SetUniform("fieldTexel", 1.0f / static_cast<float>(in.fieldWidth),
                     1.0f / static_cast<float>(in.fieldHeight));
  if (target != nullptr) {
    program.SetUniform("resolution", static_cast<float>(target->Width()),
                       static_cast<float>(target->Height()));
  }
  bind.Texture("maskField", MainUnit::kMaskField, in.maskField);
  program.SetUniform("beatClock", in.beatClock);
  if (motionEnabled) bind.Texture("motionField", MainUnit::kMotionField, in.motionField);
  bind.Texture("physField", MainUnit::kPhysField, in.physField);
  if (genericInertia) {
    if (frame_.bigOutput) {
      bind.Texture("inertiaField", MainUnit::kInertiaField, fields_.inertiaField.Texture());
    }
    program.SetUniform("fxInertiaPre", frame_.bigOutput ? 1.0f : 0.0f);
  }
  if (motionReveal) {
    // Without a history this frame the unit holds no texture and reads as no motion;
    // left unset, the sampler would read unit 0, the input picture, as motion.
    const bool history = revealField_.half[0].Exists() && revealField_.half[1].Exists();
    bind.Texture("revealField", MainUnit::kRevealField,
                 history ? revealField_.Read().Texture() : 0);
  }
  BindExtraMainInputs(program, in);

  if (brandEnabled) OnBrandUniforms(program.Handle());
  OnBeforeMainDraw();
  Quad().Draw();
  OnAfterMainDraw();
  if (brandEnabled) OnAfterBrandDraw();
  UnbindExtraMainInputs();
}

void FXBase::RunBlit(const kiv::FrameInputs& in) {
  // Linear filtering of the pooled picture makes this a bilinear upscale.
  SetViewport(in);
  kiv::PassBindings bind(programs_.plainCopy);
  bind.Texture("src", 0, scaledSlot_.Target()->Texture());
  Quad().Draw();
}
