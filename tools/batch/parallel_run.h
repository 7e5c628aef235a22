#pragma once
// Runs a bank's jobs through GNU parallel, on this machine or on the machines of
// its ssh login file, each job's output going to its own log; and reads back
// from parallel's job log how each ended.
#include <string>
#include <vector>

namespace kiv::batch {

struct ParallelSettings {
  int jobs = 0;              // -j: jobs at once (per machine); 0: parallel's own default
  std::string sshLoginFile;  // machines to run on, as parallel reads them; empty: this one
  std::string jobLog;        // parallel's --joblog file
  std::string stopFile;      // a file that, once it exists, keeps every job from starting
  bool progress = false;     // parallel's progress bar on standard error
};

struct ParallelJob {
  std::string command;    // a shell command line
  std::string log;        // where its output and errors go
  std::string onSuccess;  // a shell command run after it when it succeeds, or empty
};

struct JobEnd {
  bool ran = false;  // in the job log at all
  int exitCode = 0;
  int signal = 0;
  double seconds = 0.0;
  std::string host;  // ":" for this machine
};

// How long a stopped job is given to clean up before it is killed outright.
inline constexpr int kStopGraceMilliseconds = 20000;

// Runs each job; every one runs whatever the others do, until StopParallel.
// Answers one JobEnd per job, in order (a job stopped while it ran is not in
// the job log); false with `error` when parallel itself cannot start.
bool RunInParallel(const std::vector<ParallelJob>& jobs, const ParallelSettings& settings,
                   std::vector<JobEnd>* ends, std::string* error);

// From a signal handler: no job starts from now on, and the running ones are
// sent SIGTERM (SIGKILL after kStopGraceMilliseconds); RunInParallel returns
// once they have ended.
void StopParallel();

}  // namespace kiv::batch
