#pragma once
// Runs a bank's jobs through GNU parallel, on this machine or on the machines of
// its ssh login file, each job's output going to its own log; and reads back
// from parallel's job log how each ended.
#include <string>
#include <vector>

namespace kiv::batch {

struct ParallelSettings {
  int jobs = 0;              // -j: jobs at once (per machine); 0: one per core
  std::string sshLoginFile;  // machines to run on, as parallel reads them; empty: this one
  std::string jobLog;        // parallel's --joblog file
  bool progress = false;     // parallel's progress bar on standard error
};

struct JobEnd {
  bool ran = false;  // in the job log at all
  int exitCode = 0;
  int signal = 0;
  double seconds = 0.0;
  std::string host;  // ":" for this machine
};

// Runs each command (a shell command line) with its output and errors into the
// log beside it. Every command runs whatever the others do. Answers one JobEnd
// per command, in order; false with `error` when parallel itself cannot start.
bool RunInParallel(const std::vector<std::string>& commands, const std::vector<std::string>& logs,
                   const ParallelSettings& settings, std::vector<JobEnd>* ends, std::string* error);

}  // namespace kiv::batch
