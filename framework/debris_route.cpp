// The debris route of the frame pipeline: what the frame hands the debris (debris/) and
// when. Preparation runs in stage "main", before the main pass; the debris run is stage
// "debris" and writes the frame's output.
#include "framework/fx_base.h"

bool FXBase::PrepareDebris(int width, int height) { return debris_.Prepare(width, height); }

void FXBase::RunDebris(const kiv::FrameInputs& in) {
  kiv::DebrisFrame frame;
  frame.maskField = in.maskField;
  frame.motionField = in.motionField;  // 0 without motion detection
  frame.physField = in.physField;
  frame.dt = frameStep_;
  frame.amount = ParamValue("Debris", 0.0f);
  frame.inertia = ParamValue("Inertia", 1.0f);
  frame.collide = ParamValue("Collide", 1.0f);
  frame.ground = ParamValue("Ground", 1.0f);
  frame.material = ParamValue("Material", 0.0f);
  frame.autoMaterial = autoMaterial;
  frame.viewport[0] = in.viewportX;
  frame.viewport[1] = in.viewportY;
  frame.viewport[2] = in.viewportWidth;
  frame.viewport[3] = in.viewportHeight;
  debris_.Run(frame, Quad());
}

void FXBase::ReleaseDebris() { debris_.Release(); }
