/*
 * Formats and draws render progress. FormatClock and FormatProgressLine only build text;
 * ProgressReporter draws that text over the same terminal line with a carriage return, at most
 * about every 100 ms, padding with spaces so a shorter line hides the longer one before it.
 * Abandon blanks the line before an error, and Finish ends it and prints the summary, which is
 * printed on a non-terminal stream too.
 */
#include "tools/render/progress.h"

#include <algorithm>
#include <cmath>

namespace kiv::render {

std::string FormatClock(double seconds) {
  // Rounded up and clamped at zero: 65.2 seconds becomes 66, shown as "1:06"; 3723 seconds is
  // "1:02:03".
  const long long total = std::max(0LL, static_cast<long long>(std::ceil(seconds)));
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

std::string FormatProgressLine(std::int64_t done, std::optional<std::int64_t> total,
                               double elapsedSeconds, int barWidth) {
  // Zero instead of a division when no time has passed.
  const double fps = elapsedSeconds > 0.0 ? static_cast<double>(done) / elapsedSeconds : 0.0;
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f fps", fps);
  std::string line;
  if (total && *total > 0) {
    // Clamped so the bar never grows past its width; 42 of 120 at width 24 fills 42 × 24 / 120 = 8
    // marks.
    const std::int64_t clamped = std::min(done, *total);
    const int filled = static_cast<int>(clamped * barWidth / *total);
    line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(barWidth - filled), '-') + "]  ";
    line += std::to_string(done) + "/" + std::to_string(*total) + " frames  " + rate;
    if (done > 0 && fps > 0.0) {
      // Frames left over the current rate: 78 frames at 12.3 fps is about 6.3 seconds, shown as
      // "0:07".
      line += "  " + FormatClock(static_cast<double>(*total - clamped) / fps) + " left";
    }
  } else {
    line = std::to_string(done) + " frames  " + rate + "  " + FormatClock(elapsedSeconds);
  }
  return line;
}

ProgressReporter::ProgressReporter(std::FILE* stream, bool terminal,
                                   std::optional<std::int64_t> total)
    : stream_(stream),
      terminal_(terminal),
      total_(total),
      start_(std::chrono::steady_clock::now()) {}

double ProgressReporter::ElapsedSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void ProgressReporter::Update(std::int64_t done) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // A few redraws a second are enough to read, and cheap on a slow terminal.
  const bool last = total_ && done >= *total_;
  // The final count is always drawn, even within 100 ms of the last draw, so the bar ends full.
  if (!last && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  const std::string line = FormatProgressLine(done, total_, ElapsedSeconds());
  // Spaces cover what is left of a longer earlier line.
  const std::size_t pad = drawnWidth_ > line.size() ? drawnWidth_ - line.size() : 0;
  std::fprintf(stream_, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
  std::fflush(stream_);
  drawnWidth_ = line.size();
}

void ProgressReporter::Abandon() {
  if (terminal_ && drawnWidth_ > 0) {
    // Overwrites the bar with spaces and returns to column 0, so the next message starts clean.
    std::fprintf(stream_, "\r%s\r", std::string(drawnWidth_, ' ').c_str());
    std::fflush(stream_);
    drawnWidth_ = 0;
  }
}

void ProgressReporter::Finish(const std::string& summary) {
  // A newline only if a bar is on screen; otherwise the summary starts its own line directly.
  if (terminal_ && drawnWidth_ > 0) std::fputc('\n', stream_);
  drawnWidth_ = 0;
  std::fprintf(stream_, "%s\n", summary.c_str());
  std::fflush(stream_);
}

}  // namespace kiv::render
