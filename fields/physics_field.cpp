// Physics field: the frame step, the two physics stages and the inertia pre-filter.
#include <algorithm>

#include "framework/fx_base.h"
#include "framework/pass_bindings.h"

void FXBase::AdvanceFrameStep(double hostTime) {
  frameStep_ = kiv::FrameStep(lastPhysicsTime_, hostTime);
  lastPhysicsTime_ = hostTime;
}

void FXBase::RunPhysics(const kiv::FrameInputs& in, float inertia) {
  kiv::PhysicsPairs& physics = fields_.physics;
  const float warm = physWarmup_.Warm();
  // One program, two outputs: stage 0 keeps the spring velocity and the tracked
  // signal, stage 1 the body velocity and the displacement. Both read the same halves.
  for (int stage = 0; stage < 2; ++stage) {
    kiv::RenderTarget& target = stage == 0 ? physics.WriteVelocity() : physics.WriteField();
    const kiv::PassScope scope(target);
    kiv::PassBindings bind(programs_.physics);
    kiv::ShaderProgram& program = bind.Program();
    bind.Texture("fieldTex", 0, fields_.maskField.Read().Texture());
    bind.Texture("physTex", 1, physics.ReadField().Texture());
    bind.Texture("physVTex", 2, physics.ReadVelocity().Texture());
    program.SetUniform("fieldTexel", 1.0f / static_cast<float>(in.fieldWidth),
                       1.0f / static_cast<float>(in.fieldHeight));
    program.SetUniform("dt", frameStep_);
    program.SetUniform("warm", warm);
    program.SetUniform("inertia", inertia);
    program.SetUniform("stage", static_cast<float>(stage));
    Quad().Draw();
  }
  physics.Flip();
  physWarmup_.CountDown();
}

void FXBase::RunInertiaPrefilter(const kiv::FrameInputs& in) {
  const kiv::PassScope scope(fields_.inertiaField);
  kiv::PassBindings bind(programs_.inertia);
  bind.Texture("physTex", 0, fields_.physics.ReadField().Texture());
  bind.Program().SetUniform("aspYX", static_cast<float>(in.viewportHeight) /
                                         static_cast<float>(std::max(1, in.viewportWidth)));
  Quad().Draw();
}
