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

// Times one pass of the analysis fields while it is in scope, when "FX_PASS_TIMES" asks for
// them: on every driver by the steady clock between two glFinish calls, since an elapsed-time
// query cannot nest inside the stage's own.
class FieldPassScope {
 public:
  explicit FieldPassScope(int pass);
  ~FieldPassScope();
  FieldPassScope(const FieldPassScope&) = delete;
  FieldPassScope& operator=(const FieldPassScope&) = delete;

 private:
  int pass_;
  double start_ = 0.0;
};

}  // namespace kiv::perf
