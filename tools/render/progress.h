#pragma once
// Progress of a render on standard error: a bar that redraws itself on a
// terminal, one summary line otherwise.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace kiv::render {

// "1:05", or "1:02:03" from an hour on; whole seconds, rounded up.
std::string FormatClock(double seconds);

// "[##########----------]  42/120 frames  12.3 fps  0:06 left". Without a total
// (a video of unknown length) the bar and the time left are left out.
std::string FormatProgressLine(std::int64_t done, std::optional<std::int64_t> total,
                               double elapsedSeconds, int barWidth = 24);

class ProgressReporter {
 public:
  // `terminal`: redraw a bar in place; otherwise stay silent until Finish.
  ProgressReporter(std::FILE* stream, bool terminal, std::optional<std::int64_t> total);

  void Update(std::int64_t done);
  // Ends the bar's line (on a terminal) and prints `summary` as one line.
  void Finish(const std::string& summary);
  // Clears the bar so that an error message starts on a clean line.
  void Abandon();
  double ElapsedSeconds() const;

 private:
  std::FILE* stream_;
  bool terminal_;
  std::optional<std::int64_t> total_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_{};
  std::size_t drawnWidth_ = 0;
};

}  // namespace kiv::render
