#pragma once
// The renderer's command line: what was asked, checked for form but not yet
// against the input or the plug-in.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/alpha.h"
#include "tools/render/output_format.h"

namespace kiv::render {

struct FrameSize {
  int width = 0;
  int height = 0;
};

// A frame rate as a fraction, so 30000/1001 stays exact in the output's time base.
struct FrameRate {
  int numerator = 30;
  int denominator = 1;
  double Value() const { return static_cast<double>(numerator) / denominator; }
};

struct Output {
  std::string path;
  OutputKind kind = OutputKind::kPngStill;
};

struct RenderOptions {
  std::string input;  // empty: the built-in demo subject
  // Every -o, each written from the same render; --codec applies to every .mov.
  std::vector<Output> outputs;
  std::string contactSheet;
  std::vector<std::string> assignments;  // "NAME=VALUE", in command-line order
  bool listParams = false;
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
};

enum class ParseStatus { kRun, kExit, kError };

struct ParseResult {
  ParseStatus status = ParseStatus::kRun;
  // kExit: text for standard output (help, version); kError: the message.
  std::string text;
  // Advice that does not stop the render (an option that has no effect).
  std::vector<std::string> warnings;
};

ParseResult ParseCommandLine(int argc, const char* const* argv, RenderOptions* options);

// Pieces of the parser, exposed for tests. Each answers false on bad text.
bool ParseFrameSize(const std::string& text, FrameSize* size);
bool ParseFrameRate(const std::string& text, FrameRate* rate);
bool ParseColour(const std::string& text, Rgb* colour);

}  // namespace kiv::render
