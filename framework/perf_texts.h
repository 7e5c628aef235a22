#pragma once
// The performance monitor's fixed texts and its two output lines.
#include <string>
#include <string_view>

namespace kiv::perf {

inline constexpr const char* kPerfVariable = "FX_PERF";
inline constexpr const char* kPassTimesVariable = "FX_PASS_TIMES";
inline constexpr const char* kMarkerFile = "perf_on";
// Windows Explorer hides known extensions and gives a new text file ".txt": a user who
// names it "perf_on" gets "perf_on.txt", which switches the log on too.
inline constexpr const char* kMarkerFileWithExtension = "perf_on.txt";
inline constexpr const char* kLogFile = "perf.log";
inline constexpr const char* kTimestampFormat = "%Y-%m-%d %H:%M:%S";
inline constexpr int kTimestampBuffer = 32;

inline constexpr int kStageCount = 8;

// The values of one line of "perf.log".
struct FrameLogLine {
  std::string_view timestamp;
  std::string_view pluginName;  // the identity record's name: at most 16 characters are used
  int width = 0;
  int height = 0;
  float scale = 1.0f;
  double fps = 0.0;
  double gpuAverage = -1.0;  // -1: no GPU sample in the window
  double gpuMax = 0.0;
  double cpuAverage = 0.0;
  double cpuMax = 0.0;
};

// The line, ending with a line feed.
std::string FormatFrameLogLine(const FrameLogLine& line);

// The pass timer's line from the eight stage averages in milliseconds, ending with a line feed.
std::string FormatPassTimesLine(const double (&averages)[kStageCount]);

}  // namespace kiv::perf
