/*
 * Builds the kiv-render command line that reproduces the preview, as one shell-quoted string, and
 * chooses a default output name from the input. RenderCommandLine calls DefaultRenderOutput when
 * no output is given.
 */
#include "tools/preview/render_command.h"

#include <filesystem>

#include "tools/presets/command_line.h"

namespace kiv::preview {

std::string DefaultRenderOutput(const std::string& input, bool inputIsWebcam) {
  if (input.empty() || inputIsWebcam) return "kiv_preview.mov";
  std::string stem = std::filesystem::path(input).stem().string();
  // A sequence's pattern ("shot_%04d") makes no name of its own.
  const std::size_t percent = stem.find('%');
  // For example, "shot_%04d.png" gives the stem "shot_%04d", then "shot_", and after trimming the
  // trailing separators "shot", so the output is "shot_kiv.mov".
  if (percent != std::string::npos) stem.erase(percent);
  while (!stem.empty() && (stem.back() == '_' || stem.back() == '-' || stem.back() == '.'))
    stem.pop_back();
  // A stem that is empty or starts with a dash would make no usable name, so it falls back to
  // "kiv_preview".
  if (stem.empty() || stem[0] == '-') stem = "kiv_preview";
  return stem + "_kiv.mov";
}

std::string RenderCommandLine(const RenderCommandFacts& facts, const presets::ParameterTable& table,
                              const std::vector<float>& values,
                              const presets::RenderSettings& chosen,
                              const std::vector<presets::ParameterKeys>& keys) {
  std::vector<std::string> arguments{facts.program};
  if (!facts.input.empty() && !facts.inputIsWebcam) {
    // A file whose name starts with a dash would read as an option.
    arguments.push_back(facts.input[0] == '-' ? "./" + facts.input : facts.input);
  }
  if (!facts.plugin.empty()) {
    arguments.push_back("--plugin");
    arguments.push_back(facts.plugin);
  }
  for (std::string& argument : presets::RenderArguments(table, values, chosen, keys))
    arguments.push_back(std::move(argument));
  arguments.push_back("-o");
  arguments.push_back(facts.output.empty() ? DefaultRenderOutput(facts.input, facts.inputIsWebcam)
                                           : facts.output);
  return presets::ShellCommand(arguments);
}

}  // namespace kiv::preview
