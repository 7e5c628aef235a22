/*
 * Declares the options kiv-render and kiv-preview share on a CLI11 parser, and reads them back
 * after parsing. A tool calls SetUpParser first, then the Declare methods, which bind options to
 * SharedOptions' own fields and keep the returned CLI::Option pointers. Once Parse answers kRun,
 * ReadPresetsAndFrame compares those pointers against the parse order to load looks and presets in
 * the order given, then applies --size and --fps on top.
 */
#include "tools/presets/shared_options.h"

#include <CLI/CLI.hpp>

#include "tools/presets/looks.h"
#include "tools/presets/preset_json.h"
#include "tools/presets/render_merge.h"
#include "tools/presets/render_values.h"

namespace kiv::presets {
namespace {

// Replaces the TakeLast default for this option so every occurrence is kept; with extra arguments
// disallowed, each occurrence takes one value, so several looks need several --look flags.
CLI::Option* Collect(CLI::Option* option) {
  return option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->allow_extra_args(false);
}

}  // namespace

void SetUpParser(CLI::App& app, const std::string& version) {
  app.get_formatter()->column_width(30);
  // A repeated option overrides the earlier one, so scripts can append to a base
  // command; --set, --look and --preset collect every occurrence.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_version_flag("--version", app.get_name() + " " + version);
}

ParseAnswer Parse(CLI::App& app, int argc, const char* const* argv, std::string* text) {
  try {
    // Help and version requests arrive as exceptions. Because CLI11 derives them from ParseError,
    // they are caught first so they are not reported as errors.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    *text = app.help();
    return ParseAnswer::kHelp;
  } catch (const CLI::CallForVersion&) {
    *text = app.version() + "\n";
    return ParseAnswer::kVersion;
  } catch (const CLI::ParseError& error) {
    *text = std::string(error.what()) + " (see --help)";
    return ParseAnswer::kError;
  }
  return ParseAnswer::kRun;
}

void SharedOptions::DeclarePresets(CLI::App& app, std::vector<std::string>* assignments) {
  lookOption_ = Collect(app.add_option("--look", looks_,
                                       "Start from a named look (" + texts_.looksListed + ")"))
                    ->type_name("NAME");
  presetOption_ =
      Collect(app.add_option("--preset", presetFiles_,
                             "Start from a preset file: parameters by name, render settings"))
          ->type_name("FILE.json");
  Collect(app.add_option("--set", *assignments, texts_.setHelp))->type_name("NAME=VALUE");
}

void SharedOptions::DeclarePlugin(CLI::App& app, std::string* plugin) {
  app.add_option("--plugin", *plugin,
                 "The FFGL plug-in (default: Kiv_Sorvaneth.so beside " + app.get_name() +
                     ", else the installed one)")
      ->type_name("PATH");
}

void SharedOptions::DeclareFrame(CLI::App& app) {
  sizeOption_ = app.add_option("--size", size_, texts_.sizeHelp)->type_name("WxH");
  fpsOption_ = app.add_option("--fps", fps_, texts_.fpsHelp)->type_name("RATE");
}

bool SharedOptions::ReadPresetsAndFrame(const CLI::App& app, RenderSettings* chosen,
                                        std::vector<Preset>* presets, std::string* error) const {
  // Later looks and presets override earlier ones.
  std::size_t nextLook = 0, nextPreset = 0;
  // parse_order lists an option once per occurrence, so counting matches keeps nextLook and
  // nextPreset in step with looks_ and presetFiles_. Example: --look a --preset p.json --look b
  // loads a, then p.json, then b.
  for (const CLI::Option* option : app.parse_order()) {
    Preset preset;
    if (option == lookOption_) {
      if (!LoadLook(looks_.at(nextLook++), &preset, error)) return false;
    } else if (option == presetOption_) {
      if (!ReadPresetFile(presetFiles_.at(nextPreset++), &preset, error)) return false;
    } else {
      continue;
    }
    // Merging after each load makes the last-named look or preset win every render setting it
    // sets.
    MergeRenderSettings(preset.render, chosen);
    presets->push_back(std::move(preset));
  }
  // An explicit --size overrides whatever the presets chose; emplace discards any preset size
  // before the text is parsed into it.
  if (sizeOption_->count() > 0 && !ParseFrameSize(size_, &chosen->size.emplace())) {
    *error = "bad --size '" + size_ + "': use WIDTHxHEIGHT, such as 1280x720, each 1 to 16384";
    return false;
  }
  if (fpsOption_->count() > 0 && !ParseFrameRate(fps_, &chosen->fps.emplace())) {
    *error = "bad --fps '" + fps_ +
             "': use a rate above 0 and up to 1000, such as 25, 29.97 or 30000/1001";
    return false;
  }
  return true;
}

bool SharedOptions::CheckAssignments(const std::vector<std::string>& assignments,
                                     std::string* error) {
  for (const std::string& assignment : assignments) {
    const std::size_t equals = assignment.find('=');
    // equals == 0 refuses an empty name such as =5; an empty value such as Strips= passes this
    // check.
    if (equals == std::string::npos || equals == 0) {
      *error = "bad --set '" + assignment + "': use NAME=VALUE";
      return false;
    }
  }
  return true;
}

}  // namespace kiv::presets
