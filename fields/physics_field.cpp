// Physics field: the frame step, the physics step (both of its results in one draw) and the
// inertia pre-filter.
#include <algorithm>

#include "framework/fx_base.h"
#include "framework/pass_bindings.h"
#include "framework/pass_timer.h"
#include "framework/perf_texts.h"

void FXBase::AdvanceFrameStep(double hostTime) {
  frameStep_ = kiv::FrameStep(lastPhysicsTime_, hostTime);
  lastPhysicsTime_ = hostTime;
}

void FXBase::RunPhysics(const kiv::FrameInputs& in, float inertia) {
  const kiv::perf::FieldPassScope timed(kiv::perf::kPhysicsPass);
  kiv::PhysicsPairs& physics = fields_.physics;
  // One draw, two results: the spring velocity and the tracked signal into the physVTex
  // write half, the body velocity and the displacement into the physField write half; and
  // the signal again into the narrow copy the next step reads.
  {
    const kiv::DualOutputFramebuffer& both = physics.WriteBoth();
    const kiv::PassScope scope(both.Framebuffer(), both.Width(), both.Height());
    kiv::PassBindings bind(programs_.physics);
    kiv::ShaderProgram& program = bind.Program();
    // The g and a of the maskField read half, from the track field written beside it.
    bind.Texture("fieldTex", 0, fields_.trackField.Texture());
    bind.Texture("physTex", 1, physics.ReadField().Texture());
    bind.Texture("physVTex", 2, physics.ReadVelocity().Texture());
    bind.Texture("prevSignalTex", 3, physics.ReadSignal().Texture());
    program.SetUniform("fieldTexel", 1.0f / static_cast<float>(in.fieldWidth),
                       1.0f / static_cast<float>(in.fieldHeight));
    program.SetUniform("dt", frameStep_);
    program.SetUniform("warm", physWarmup_.Warm());
    program.SetUniform("inertia", inertia);
    Quad().Draw();
  }
  physics.Flip();
  physWarmup_.CountDown();
}

void FXBase::RunInertiaPrefilter(const kiv::FrameInputs& in) {
  const kiv::perf::FieldPassScope timed(kiv::perf::kInertiaPass);
  const kiv::PassScope scope(fields_.inertiaField);
  kiv::PassBindings bind(programs_.inertia);
  bind.Texture("physTex", 0, fields_.physics.ReadField().Texture());
  bind.Program().SetUniform("aspYX", static_cast<float>(in.viewportHeight) /
                                         static_cast<float>(std::max(1, in.viewportWidth)));
  Quad().Draw();
}
