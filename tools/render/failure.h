#pragma once
// How a render ends when it cannot finish: one message and the process exit code.
#include <string>

namespace kiv::render {

enum class ExitCode : int {
  kOk = 0,
  kRenderFailed = 1,  // the plug-in failed a frame, or encoding failed mid-way
  kUsage = 2,         // bad command line: option, parameter, label, value, output type
  kInput = 3,         // the input is missing or cannot be decoded
  kPlugin = 4,        // the plug-in did not load or instantiate
  kOutput = 5,        // the output cannot be created
  kInterrupted = 130  // SIGINT, SIGTERM or SIGHUP
};

struct Failure {
  ExitCode code = ExitCode::kOk;
  std::string message;

  bool Failed() const { return code != ExitCode::kOk; }
};

inline Failure Fail(ExitCode code, std::string message) {
  return Failure{code, std::move(message)};
}

}  // namespace kiv::render
