#pragma once
// kiv-preview's command line: what was asked, checked for form but not yet
// against the input or the plug-in.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/presets/preset.h"
#include "tools/presets/render_values.h"

namespace kiv::preview {

// How the host clock runs while the preview plays.
enum class ClockMode {
  kRealTime,     // host time follows the wall clock, as a VJ host's does
  kFrameByFrame  // every drawn frame is the next frame at the frame rate, as kiv-render's
};

struct PreviewOptions {
  std::string input;  // empty: the built-in demo subject; /dev/videoN: a webcam
  // --look and --preset, read, in command-line order. Their render settings are
  // already merged into `chosen`; their parameters wait for the plug-in.
  std::vector<presets::Preset> presets;
  std::vector<std::string> assignments;  // --set NAME=VALUE, in command-line order
  std::string plugin;                    // empty: the plug-in beside kiv-preview
  // The render settings given on the command line or by a preset, as "Save
  // preset" and "Copy render command" hand them on.
  presets::RenderSettings chosen;
  std::optional<ClockMode> clock;  // none: real time, or frame by frame with --frames
  bool checkerboard = true;        // else `chosen.background` (or black) behind the picture
  bool sideBySide = false;
  bool passTimes = false;
  bool paused = false;
  bool lighten = false;                // a slow plug-in makes the preview lighter without asking
  std::optional<std::int64_t> frames;  // draw this many frames, then quit
  std::string screenshot;              // after the last frame, the window as PNG
  std::string recordTo;                // the Record button's file; empty: its default
  double recordSeconds = 4.0;          // and length
};

enum class ParseStatus { kRun, kExit, kError };

struct ParseResult {
  ParseStatus status = ParseStatus::kRun;
  std::string text;  // kExit: help or version for standard output; kError: the message
};

// Reads the command line and the presets it names (their errors are kError too).
ParseResult ParseCommandLine(int argc, const char* const* argv, PreviewOptions* options);

// The webcam --webcam opens.
inline constexpr const char* kDefaultWebcam = "/dev/video0";

}  // namespace kiv::preview
