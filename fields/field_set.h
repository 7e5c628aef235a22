#pragma once
// The field-size targets of the analysis fields, 480 x fieldHeight, RGBA16F but for the
// two-channel track field.
#include "framework/dual_output.h"
#include "framework/frame_math.h"
#include "framework/render_target.h"

namespace kiv {

// physField (body velocity, spring displacement) and physVTex (spring velocity,
// tracked signal) are the two results of one physics step, so they advance on one
// shared index. The step draws both write halves at once through `both`.
struct PhysicsPairs {
  RenderTarget field[2];
  RenderTarget velocity[2];
  // RG16F: velocity[i]'s b and a once more (the tracked signal), as r and g. The next step
  // reads last frame's signal here, at a quarter of the bytes of a velocity texel; the
  // values are the same halves, filtered alike.
  RenderTarget signal[2];
  // both[i]: velocity[i] on colour attachment 0, field[i] on 1, signal[i] on 2.
  DualOutputFramebuffer both[2];
  int read = 0;  // persists through re-creation

  RenderTarget& ReadField() { return field[read]; }
  RenderTarget& ReadVelocity() { return velocity[read]; }
  RenderTarget& WriteField() { return field[read ^ 1]; }
  RenderTarget& WriteVelocity() { return velocity[read ^ 1]; }
  const RenderTarget& ReadSignal() const { return signal[read]; }
  DualOutputFramebuffer& WriteBoth() { return both[read ^ 1]; }
  const RenderTarget& ReadField() const { return field[read]; }
  const RenderTarget& ReadVelocity() const { return velocity[read]; }
  void Flip() { read ^= 1; }
};

struct FieldSet {
  RenderTarget maskRaw;      // mask pass, then the vertical blur
  RenderTarget maskScratch;  // horizontal blur
  TargetPair maskField;      // field stabilisation; its read half is `maskField`
  // RG16F: the g and a of the maskField half written this frame, stored as r and g and
  // sampled back as g and a. The physics step reads only those two channels, and reads
  // them here at half the bytes of a texel; the values are the same halves, filtered alike.
  RenderTarget trackField;
  // maskBoth[i]: maskField.half[i] on colour attachment 0, trackField on attachment 1.
  DualOutputFramebuffer maskBoth[2];
  TargetPair motionField;  // only with motion detection
  // R32F, only with motion detection: the mean stored luminance of the input under each
  // field texel, which the mask pass takes from its own taps for the motion field pass.
  RenderTarget motionLuma;
  // maskRaw on colour attachment 0, motionLuma on attachment 1.
  DualOutputFramebuffer maskAndLuma;
  PhysicsPairs physics;
  RenderTarget inertiaField;  // only with the generic inertia
  Size size;                  // 0 x 0 until the set has been made

  // The recorded size matches and every target the effect needs exists.
  bool Valid(Size wanted, bool motion, bool inertia) const {
    if (size != wanted) return false;
    if (!maskRaw.Exists() || !maskScratch.Exists()) return false;
    if (!maskField.half[0].Exists() || !maskField.half[1].Exists()) return false;
    if (!trackField.Exists() || !maskBoth[0].Exists() || !maskBoth[1].Exists()) return false;
    if (motion && (!motionField.half[0].Exists() || !motionField.half[1].Exists())) return false;
    if (motion && (!motionLuma.Exists() || !maskAndLuma.Exists())) return false;
    for (int i = 0; i < 2; ++i) {
      if (!physics.field[i].Exists() || !physics.velocity[i].Exists()) return false;
      if (!physics.signal[i].Exists()) return false;
      if (!physics.both[i].Exists()) return false;
    }
    return !inertia || inertiaField.Exists();
  }

  DualOutputFramebuffer& MaskWriteBoth() { return maskBoth[maskField.read ^ 1]; }

  void Release() {
    maskRaw.Release();
    maskScratch.Release();
    maskBoth[0].Release();
    maskBoth[1].Release();
    maskField.Release();
    trackField.Release();
    maskAndLuma.Release();
    motionLuma.Release();
    motionField.Release();
    for (int i = 0; i < 2; ++i) {
      physics.both[i].Release();
      physics.field[i].Release();
      physics.velocity[i].Release();
      physics.signal[i].Release();
    }
    inertiaField.Release();
    size = {};
  }
};

}  // namespace kiv
