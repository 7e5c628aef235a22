#pragma once
// The plug-in's pass timer as the panel shows it. With "FX_PASS_TIMES" set
// when the plug-in loads, it prints the eight stage averages to standard error
// every 30 frames; the tap reads those lines on their way through and passes
// every byte on to the real standard error, so nothing is lost there.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kiv::preview {

// One pass-timer line: stage names and milliseconds, in the order printed.
struct StageTimes {
  std::vector<std::pair<std::string, double>> stages;
};

class StageTimesTap {
 public:
  // Puts a pipe in place of file descriptor 2. Null with `error` set when
  // that cannot be done (the preview then runs without stage times).
  static std::unique_ptr<StageTimesTap> Start(std::string* error);
  ~StageTimesTap();  // puts standard error back
  StageTimesTap(const StageTimesTap&) = delete;
  StageTimesTap& operator=(const StageTimesTap&) = delete;

  // The latest line read, and how many have been read (0: none yet).
  StageTimes Latest();
  std::uint64_t LinesRead() const { return lines_.load(); }

 private:
  StageTimesTap() = default;
  void Run();
  void TakeLine(const std::string& line);

  int saved_ = -1;    // the real standard error
  int readEnd_ = -1;  // of the pipe
  std::thread reader_;
  std::mutex mutex_;
  StageTimes latest_;
  std::atomic<std::uint64_t> lines_{0};
};

}  // namespace kiv::preview
