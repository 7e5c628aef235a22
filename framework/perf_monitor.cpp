// Frame log and pass timer. Neither is switched on yet, so every call is a no-op.
#include "framework/fx_base.h"

void FXBase::PerfFrameBegin() {}

void FXBase::PassMark(Stage stage) {}

void FXBase::PassTimesEnd() {}

void FXBase::PerfFrameEnd(int width, int height, float scale) {}

void FXBase::ReleasePerfQueries() {}
