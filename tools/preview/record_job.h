#pragma once
// A recording: kiv-render run in the background on a terminal of its own (a
// pseudo-terminal), so that it draws its progress bar, which the preview reads
// line by line for its status area while the window stays live.
#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kiv::preview {

class RecordJob {
 public:
  // Starts `arguments` (the program first, found through PATH when it has no
  // slash). False with `error` when it cannot be started.
  bool Start(const std::vector<std::string>& arguments, std::string* error);
  // Stops a job still running and waits for it.
  ~RecordJob();
  RecordJob() = default;
  RecordJob(const RecordJob&) = delete;
  RecordJob& operator=(const RecordJob&) = delete;

  bool Running() const;
  // The latest line the program drew (its progress bar, or its last words).
  std::string LastLine() const;
  // Every line it finished, in order (its warnings, its summary).
  std::vector<std::string> Lines() const;
  // Its exit code once it has ended (128 + signal when killed); nothing before.
  std::optional<int> ExitCode() const;
  // Asks it to stop (SIGINT, as Ctrl+C would: kiv-render leaves no partial file).
  void Stop();

 private:
  void Read();

  pid_t pid_ = -1;
  int terminal_ = -1;  // our side of its terminal
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string partial_;   // the line being drawn
  std::string returned_;  // the line a carriage return just ended
  std::string last_;
  std::vector<std::string> lines_;
  std::optional<int> exitCode_;
};

// kiv-render's arguments for a recording: `input` (empty: the demo subject)
// drawn by `plugin` (empty: kiv-render's own) through the preset file at
// `presetPath`, `seconds` long, to `output`.
std::vector<std::string> RecordArguments(const std::string& program, const std::string& input,
                                         const std::string& plugin, const std::string& presetPath,
                                         float seconds, const std::string& output);

}  // namespace kiv::preview
