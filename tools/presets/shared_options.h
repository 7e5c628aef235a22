#pragma once
// The command line kiv-render and kiv-preview share: how the parser is set up and
// answers, and the options both take, each declared once with its help and checks.
#include <string>
#include <vector>

#include "tools/presets/preset.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace kiv::presets {

// Column width, a repeated option overriding the earlier one, and --version printing
// "<tool> <version>".
void SetUpParser(CLI::App& app, const std::string& version);

enum class ParseAnswer { kRun, kHelp, kVersion, kError };
// kHelp and kVersion: `text` is for standard output; kError: `text` is the message.
ParseAnswer Parse(CLI::App& app, int argc, const char* const* argv, std::string* text);

// Where each tool's own words go in the shared options' help.
struct SharedOptionTexts {
  std::string looksListed;  // what lists the looks: "--list-looks"
  std::string setHelp;
  std::string sizeHelp;
  std::string fpsHelp;
};

// Declared on a parser in pieces, each where the tool's help lists it; read once
// the parser has run. Must outlive the parsing, which writes into it.
class SharedOptions {
 public:
  explicit SharedOptions(SharedOptionTexts texts) : texts_(std::move(texts)) {}
  SharedOptions(const SharedOptions&) = delete;
  SharedOptions& operator=(const SharedOptions&) = delete;

  // --look, --preset and --set (into `assignments`), each collecting every occurrence.
  void DeclarePresets(CLI::App& app, std::vector<std::string>* assignments);
  // --plugin, by default the plug-in beside the tool.
  void DeclarePlugin(CLI::App& app, std::string* plugin);
  // --size and --fps.
  void DeclareFrame(CLI::App& app);

  // Reads the looks and preset files in command-line order into `presets`, merging
  // their render settings into `chosen`, then puts the command line's --size and --fps
  // over them. False with `error` on the first that fails.
  bool ReadPresetsAndFrame(const CLI::App& app, RenderSettings* chosen,
                           std::vector<Preset>* presets, std::string* error) const;
  // Every --set reads NAME=VALUE.
  static bool CheckAssignments(const std::vector<std::string>& assignments, std::string* error);

 private:
  SharedOptionTexts texts_;
  std::vector<std::string> looks_, presetFiles_;
  std::string size_, fps_;
  const CLI::Option* lookOption_ = nullptr;
  const CLI::Option* presetOption_ = nullptr;
  const CLI::Option* sizeOption_ = nullptr;
  const CLI::Option* fpsOption_ = nullptr;
};

}  // namespace kiv::presets
