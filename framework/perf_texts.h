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

// "FX_PASS_TIMES" set to this value also times every pass of stages "stab" and "fields" on
// its own and prints their means on a second line.
inline constexpr const char* kFieldPassTimesValue = "fields";
// The passes in the order they run, and their names on that line.
enum FieldPass {
  kInputStabPass,
  kRevealChangePass,
  kRevealHistoryPass,
  kMaskPass,
  kBlurHorizontalPass,
  kBlurVerticalPass,
  kFieldStabPass,
  kMotionPass,
  kPhysicsPass,
  kInertiaPass,
  kFieldPassCount
};
inline constexpr const char* kFieldPassNames[kFieldPassCount] = {
    "input_stab", "reveal_change", "reveal_history", "mask",    "blur_h",
    "blur_v",     "field_stab",    "motion",         "physics", "inertia"};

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

// "field passes ms:" and each field pass's name and mean, ending with a line feed.
std::string FormatFieldPassTimesLine(const double (&averages)[kFieldPassCount]);

}  // namespace kiv::perf
