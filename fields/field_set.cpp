// The field set: every field-size target, made together and made again together.
#include "framework/fx_base.h"

// Remakes every target of the set whenever any target is missing, the size changes, or motion or
// inertia is switched on.
bool FXBase::EnsureFieldSet(int fieldHeight) {
  const kiv::Size size{kiv::kFieldWidth, fieldHeight};
  if (fields_.Valid(size, motionEnabled, genericInertia)) return true;
  // Nothing is kept from a partial set; all of it is made again.
  fields_.Release();

  auto make = [&size](kiv::RenderTarget& target) {
    return target.Create(size.width, size.height, GL_RGBA16F);
  };
  // Passes that read their own history from frame one start from zero.
  auto makeCleared = [&make](kiv::RenderTarget& target) {
    if (!make(target)) return false;
    target.Clear();
    return true;
  };
  // Releases everything and leaves size at 0 x 0, so Valid fails and the next call retries from
  // nothing.
  auto fail = [this] {
    fields_.Release();
    return false;
  };

  if (!make(fields_.maskRaw) || !make(fields_.maskScratch) || !make(fields_.maskField.half[0]) ||
      !make(fields_.maskField.half[1])) {
    return fail();
  }
  if (!fields_.trackField.Create(size.width, size.height, GL_RG16F)) return fail();
  // Samples red back as g and green as a, with r and b reading zero, so shaders read the same
  // channels as from a maskField half.
  fields_.trackField.SampleAs(GL_ZERO, GL_RED, GL_ZERO, GL_GREEN);
  for (int i = 0; i < 2; ++i) {
    // Needs both the half and trackField to exist first.
    if (!fields_.maskBoth[i].Create(fields_.maskField.half[i], fields_.trackField)) return fail();
  }
  fieldStabWarmup_.Restart();

  if (motionEnabled) {
    if (!makeCleared(fields_.motionField.half[0]) || !makeCleared(fields_.motionField.half[1])) {
      return fail();
    }
    if (!fields_.motionLuma.Create(size.width, size.height, GL_R32F) ||
        !fields_.maskAndLuma.Create(fields_.maskRaw, fields_.motionLuma)) {
      return fail();
    }
    motionWarmup_.Restart();
  }

  kiv::PhysicsPairs& physics = fields_.physics;
  if (!makeCleared(physics.field[0]) || !makeCleared(physics.velocity[0])) return fail();
  if (genericInertia && !make(fields_.inertiaField)) return fail();
  if (!makeCleared(physics.field[1]) || !makeCleared(physics.velocity[1])) return fail();
  for (int i = 0; i < 2; ++i) {
    // Cleared like the velocity halves whose signal it repeats.
    if (!physics.signal[i].Create(size.width, size.height, GL_RG16F)) return fail();
    physics.signal[i].Clear();
    // Attachment order is velocity, field, then signal, as the physics step's outputs expect.
    if (!physics.both[i].Create(physics.velocity[i], physics.field[i], physics.signal[i])) {
      return fail();
    }
  }
  physWarmup_.Restart();
  // Resets the stored time that AdvanceFrameStep measures the next step from.
  lastPhysicsTime_ = -1.0;

  // Recorded last and only on full success, since Valid compares against it.
  fields_.size = size;
  return true;
}
