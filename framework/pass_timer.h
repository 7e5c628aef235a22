#pragma once
// The pass timer: the GPU time of each of the frame's eight stages, averaged over 30 frames
// and printed to the standard error stream. Process-wide and switched on by "FX_PASS_TIMES"
// at library load; the frames of every instance count alike. It waits for the GPU at the end
// of each frame, so it is for diagnosis only.
namespace kiv::perf {

bool PassTimingOn();

// At the start of stage `stage` (0 .. 7): closes the stage timer that is open and opens this
// one. Nothing while the pass timer is off.
void PassMark(int stage);

// After the frame's last pass: closes the open timer, adds the frame's stage times and
// prints the averages every 30th frame.
void PassTimesEnd();

}  // namespace kiv::perf
