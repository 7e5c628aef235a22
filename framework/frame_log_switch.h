#pragma once
// The frame log's switch, shared by every instance of the process: whether logging is on
// ("FX_PERF", or a "perf_on" marker file, with or without ".txt", in one of the candidate
// folders) and which folder "perf.log" goes to. Like the rest of the monitor's process-wide
// state it is unguarded: the host makes its frame calls one at a time.
#include <string>
#include <vector>

namespace kiv::perf {

class FrameLogSwitch {
 public:
  // The shared check, when it is due at monotonic time `now` (seconds): 3 seconds after the
  // last one, or at once when the clock went back by more than 10 seconds.
  void CheckIfDue(double now);

  // The result of the last check.
  bool Enabled() const { return enabled_; }
  // The folder of "perf.log", ending with a separator; empty for the working directory.
  const std::string& Folder() const { return folder_; }
  // Where marker files are looked for, in order of preference.
  const std::vector<std::string>& Candidates() const { return candidates_; }

 private:
  void BuildCandidatesIfEmpty();

  std::vector<std::string> candidates_;
  bool systemLookupDone_ = false;  // the system's documents folder is asked for once
  bool enabled_ = false;
  std::string folder_;
  double nextCheck_ = 0.0;
};

// The switch of this process.
FrameLogSwitch& SharedFrameLogSwitch();

}  // namespace kiv::perf
