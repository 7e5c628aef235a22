/*
 * Builds the performance monitor's output lines from printf-style formats. Each public formatter
 * hands its values to Format, which tries a 256-byte stack buffer and allocates a string of exact
 * length only for longer text. An encoding error yields an empty string.
 */
#include "framework/perf_texts.h"

#include <cstdio>
#include <string>

namespace kiv::perf {
namespace {

constexpr const char* kFrameLogFormat =
    "%s  %-16s  %5dx%-5d scale %3.0f%%  %5.1f fps  gpu %6.2f ms (max %6.2f)  cpu %5.2f ms (max "
    "%5.2f)\n";
constexpr const char* kPassTimesFormat =
    "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit %.3f debris "
    "%.3f\n";

// snprintf into a string of the size the text needs.
template <typename... Values>
std::string Format(const char* format, Values... values) {
  char small[256];
  // snprintf returns the full length the text needs even when it truncates, so one call both fills
  // the buffer and tells whether it was big enough.
  const int length = std::snprintf(small, sizeof small, format, values...);
  if (length < 0) return std::string();
  if (static_cast<std::size_t>(length) < sizeof small) return std::string(small, length);
  // One extra byte for the zero snprintf writes; it is popped afterwards. Example: length 300
  // gives a 301-byte string, of which 300 characters remain.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

}  // namespace

std::string FormatFrameLogLine(const FrameLogLine& line) {
  // A string_view need not end in zero, so both views are copied into strings before %s reads
  // them.
  const std::string timestamp(line.timestamp);
  // substr clamps to the view's length: a 20-character name keeps its first 16, and a shorter name
  // stays whole.
  const std::string name(line.pluginName.substr(0, 16));
  // scale is a fraction: 0.75 prints as "75%".
  return Format(kFrameLogFormat, timestamp.c_str(), name.c_str(), line.width, line.height,
                static_cast<double>(line.scale * 100.0f), line.fps, line.gpuAverage, line.gpuMax,
                line.cpuAverage, line.cpuMax);
}

std::string FormatPassTimesLine(const double (&averages)[kStageCount]) {
  return Format(kPassTimesFormat, averages[0], averages[1], averages[2], averages[3], averages[4],
                averages[5], averages[6], averages[7]);
}

std::string FormatFieldPassTimesLine(const double (&averages)[kFieldPassCount]) {
  std::string line = "field passes ms:";
  for (int pass = 0; pass < kFieldPassCount; ++pass) {
    line += Format(" %s %.3f", kFieldPassNames[pass], averages[pass]);
  }
  return line + "\n";
}

}  // namespace kiv::perf
