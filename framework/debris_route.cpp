// The debris route of the frame pipeline. Debris is not part of the plug-in yet, so no
// frame takes this route: preparation always declines and there is nothing to run or
// release.
#include "framework/fx_base.h"

bool FXBase::PrepareDebris(int width, int height) { return false; }

void FXBase::RunDebris(const kiv::FrameInputs& in) {}

void FXBase::ReleaseDebris() {}
