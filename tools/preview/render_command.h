#pragma once
// The kiv-render command line that renders what the preview shows, for the
// "Copy render command" button.
#include <string>
#include <vector>

#include "tools/presets/parameter_values.h"
#include "tools/presets/preset.h"

namespace kiv::preview {

struct RenderCommandFacts {
  std::string program = "kiv-render";  // as the user can run it
  std::string plugin;                  // the plug-in shown; empty: kiv-render's own
  std::string input;                   // empty: the demo subject
  bool inputIsWebcam = false;          // kiv-render reads files only: left out
  std::string output;                  // empty: DefaultRenderOutput(input)
};

// One line for a POSIX shell: the program, the input, the plug-in, a --set for
// every value off its default, the render settings chosen, and -o.
std::string RenderCommandLine(const RenderCommandFacts& facts, const presets::ParameterTable& table,
                              const std::vector<float>& values,
                              const presets::RenderSettings& chosen,
                              const std::vector<presets::ParameterKeys>& keys = {});

// "dancer_kiv.mov" beside nothing (the current folder) for dancer.mp4;
// "kiv_preview.mov" for the demo subject and webcams.
std::string DefaultRenderOutput(const std::string& input, bool inputIsWebcam);

}  // namespace kiv::preview
