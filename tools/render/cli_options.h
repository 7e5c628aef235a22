#pragma once
// The renderer's command line: what was asked, checked for form but not yet
// against the input or the plug-in.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/presets/preset.h"
#include "tools/presets/render_values.h"
#include "tools/render/alpha.h"
#include "tools/render/output_format.h"

namespace kiv::render {

using presets::FrameRate;
using presets::FrameSize;

struct Output {
  std::string path;
  OutputKind kind = OutputKind::kPngStill;
};

struct RenderOptions {
  std::string input;  // empty: the built-in demo subject
  // Every -o, each written from the same render; --codec applies to every .mov.
  std::vector<Output> outputs;
  std::string contactSheet;
  // --look and --preset, read, in command-line order. Their render settings are
  // already merged into the fields below; their parameters wait for the plug-in.
  std::vector<presets::Preset> presets;
  std::vector<std::string> assignments;  // "NAME=VALUE", in command-line order
  std::vector<presets::ParameterKeys> keys;  // every --key, in command-line order
  std::string savePreset;                // --save-preset FILE.json
  bool listParams = false;
  bool listLooks = false;
  std::optional<FrameSize> size;
  std::optional<FrameRate> fps;
  std::optional<std::int64_t> frames;
  std::optional<double> duration;
  double start = 0.0;
  double bpm = 120.0;
  std::string plugin;  // empty: the plug-in beside the renderer
  std::string gpu;     // empty: a GPU when there is one; "software"; or a GPU's name
  MovCodec codec = MovCodec::kProRes;
  Rgb background{0, 0, 0};
  bool premultiplied = false;
  bool quiet = false;
  // The render settings given on the command line or by a preset, as
  // --save-preset writes them back (the input's own size and rate are not).
  presets::RenderSettings chosen;

  std::optional<double> loop;  // seconds of cross-fade at the wrap of a seamless loop
  // --at: the one frame at this time of the input, after a warm-up.
  std::optional<double> at;
  // Seconds the plug-in runs before the first frame written, so its fields are
  // warm: given, or all of the input before --at, or a second before a loop.
  std::optional<double> warmup;
  bool draft = false;        // half size and "Render_Scale" 50%
  bool keepNumbers = false;  // sequence outputs numbered like the input's frames
  bool noAudio = false;
};

enum class ParseStatus { kRun, kExit, kVersion, kError };

struct ParseResult {
  ParseStatus status = ParseStatus::kRun;
  // kExit, kVersion: text for standard output (help, version); kError: the message.
  std::string text;
  // Advice that does not stop the render (an option that has no effect).
  std::vector<std::string> warnings;
};

// Reads the command line and the presets it names (exit code 2 for their
// errors too).
ParseResult ParseCommandLine(int argc, const char* const* argv, RenderOptions* options);

// Pieces of the parser, shared with the preset files. Each answers false on bad text.
using presets::ParseColour;
using presets::ParseFrameRate;
using presets::ParseFrameSize;

}  // namespace kiv::render
