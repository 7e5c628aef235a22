#include "framework/fx_base.h"

#include "glsl/fields.h"
#include "glsl/framework.h"

FXBase::FXBase() {
  // The quick-start effect already asked for one input; the framework insists.
  SetInputCounts(1, 1);
}

FXBase::~FXBase() = default;

void FXBase::EnablePre(int width, int height) {
  preEnabled = true;
  preSize[0] = width;
  preSize[1] = height;
}

void FXBase::EnableState(float scale, int iterations) {
  stateEnabled = true;
  stateScale = scale;
  stateIterations = iterations;
}

void FXBase::EnableHistory(int frames, float scale, float interval) {
  echoFrames = frames < 0 ? 0 : (frames > 4 ? 4 : frames);
  echoScale = scale;
  echoInterval = interval;
}

ffgl::Result FXBase::BuildResources() {
  using namespace kiv::glsl;
  const std::string_view pass = framework_pass_vert;
  auto build = [&](kiv::ShaderProgram& program, std::string_view fragment) {
    return program.Build(pass, {}, fragment);
  };
  auto buildEffectText = [&](kiv::ShaderProgram& program, const std::string& text) {
    return program.Build(VertexText(), {}, ComposeFragmentText(text));
  };
  const bool ok = build(programs_.mask, fields_mask_frag) &&
                  build(programs_.blur, fields_blur_frag) &&
                  (!motionEnabled || build(programs_.motionField, fields_motion_frag)) &&
                  (!stateEnabled || buildEffectText(programs_.state, stateSource)) &&
                  (!preEnabled || buildEffectText(programs_.pre, preSource)) &&
                  (echoFrames <= 0 || build(programs_.inputCopy, framework_input_copy_frag)) &&
                  build(programs_.physics, fields_physics_frag) &&
                  build(programs_.inputStabilisation, fields_stab_input_frag) &&
                  build(programs_.fieldStabilisation, fields_stab_field_frag) &&
                  (!genericInertia || build(programs_.inertia, fields_inertia_frag));
  return ok ? ffgl::kSuccess : ffgl::kFailure;
}

void FXBase::ReleaseResources() {
  for (kiv::ShaderProgram* program :
       {&programs_.mask, &programs_.blur, &programs_.motionField, &programs_.state, &programs_.pre,
        &programs_.inputCopy, &programs_.physics, &programs_.inputStabilisation,
        &programs_.fieldStabilisation, &programs_.inertia, &programs_.motionHistory,
        &programs_.plainCopy, &programs_.debrisSimulation, &programs_.debrisAtlas,
        &programs_.debrisRender}) {
    program->Release();
  }
}
