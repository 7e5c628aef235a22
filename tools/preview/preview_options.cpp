#include "tools/preview/preview_options.h"

#include <CLI/CLI.hpp>
#include <cctype>

#include "tools/presets/decimal_text.h"
#include "tools/presets/looks.h"
#include "tools/presets/preset_json.h"
#include "tools/presets/render_merge.h"

namespace kiv::preview {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ParseCount(const std::string& text, long long* value) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = std::stoll(text);
  return true;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == Lower(end);
}

}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv, PreviewOptions* options) {
  PreviewOptions parsed;
  CLI::App app{
      "Plays a picture, an image sequence, a clip, a webcam or the built-in demo subject live\n"
      "through the Kiv Sorvaneth FFGL plug-in, with a panel of all its parameters.\n"
      "Keys: space play/pause, left/right step a frame, F fullscreen, Esc quit.",
      "kiv-preview"};
  app.get_formatter()->column_width(30);
  // A repeated option overrides the earlier one; --set, --look and --preset
  // collect every occurrence, as kiv-render's do.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.set_version_flag("--version", std::string("kiv-preview ") + KIV_VERSION);

  std::string size, fps, bpm, start, background, clock, frames;
  std::vector<std::string> looks, presetFiles;
  bool webcam = false;
  auto collect = [](CLI::Option* option) {
    return option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->allow_extra_args(false);
  };
  app.add_option("input", parsed.input,
                 "Still image, image sequence (frame_%04d.png), video or webcam (/dev/video0); "
                 "none: the demo subject");
  auto* webcamOption = app.add_flag("--webcam", webcam, "Play the webcam /dev/video0");
  CLI::Option* lookOption =
      collect(app.add_option("--look", looks, "Start from a named look (kiv-render --list-looks)"))
          ->type_name("NAME");
  CLI::Option* presetOption =
      collect(app.add_option("--preset", presetFiles,
                             "Start from a preset file: parameters by name, render settings"))
          ->type_name("FILE.json");
  collect(app.add_option("--set", parsed.assignments,
                         "Set a parameter by name or display name; options by label"))
      ->type_name("NAME=VALUE");
  app.add_option("--plugin", parsed.plugin,
                 "The FFGL plug-in (default: Kiv_Sorvaneth.so beside kiv-preview)")
      ->type_name("PATH");
  auto* sizeOption =
      app.add_option("--size", size,
                     "Size the plug-in renders at (default: the input's; demo 960x540)")
          ->type_name("WxH");
  auto* fpsOption =
      app.add_option("--fps", fps,
                     "Frame rate of stepping and of the frame-by-frame clock (default: the "
                     "input's, else 30)")
          ->type_name("RATE");
  auto* bpmOption = app.add_option("--bpm", bpm, "Tempo sent with the bar phase (default 120)");
  auto* startOption =
      app.add_option("--start", start, "Start this many seconds into the input and host clock")
          ->type_name("SECONDS");
  auto* clockOption =
      app.add_option("--clock", clock,
                     "Host clock: real (wall time, default) or frames (one frame per draw, as "
                     "kiv-render; default with --frames)")
          ->type_name("real|frames");
  auto* backgroundOption =
      app.add_option("--background", background,
                     "Behind the picture: checker (default), #RRGGBB or a colour name")
          ->type_name("COLOUR");
  app.add_flag("--side-by-side", parsed.sideBySide, "Show the input beside the effect");
  app.add_flag("--pass-times", parsed.passTimes,
               "Switch on the plug-in's pass timer (FX_PASS_TIMES) and show its stage times");
  app.add_flag("--paused", parsed.paused, "Start paused on the first frame");
  auto* framesOption =
      app.add_option("--frames", frames, "Draw N frames on the frame-by-frame clock, then quit")
          ->type_name("N");
  app.add_option("--screenshot", parsed.screenshot,
                 "After the last frame (--frames, default 1) write the window to this .png")
      ->type_name("FILE.png");

  ParseResult result;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.status = ParseStatus::kExit;
    result.text = app.help();
    return result;
  } catch (const CLI::CallForVersion&) {
    result.status = ParseStatus::kExit;
    result.text = app.version() + "\n";
    return result;
  } catch (const CLI::ParseError& error) {
    result.status = ParseStatus::kError;
    result.text = std::string(error.what()) + " (see --help)";
    return result;
  }
  auto fail = [&result](std::string message) {
    result.status = ParseStatus::kError;
    result.text = std::move(message);
    return result;
  };

  if (webcamOption->count() > 0) {
    if (!parsed.input.empty()) return fail("give an INPUT or --webcam, not both");
    parsed.input = kDefaultWebcam;
  }

  // Looks and preset files, in the order given; later ones override earlier ones.
  std::size_t nextLook = 0, nextPreset = 0;
  presets::RenderSettings& chosen = parsed.chosen;
  for (const CLI::Option* option : app.parse_order()) {
    presets::Preset preset;
    std::string error;
    if (option == lookOption) {
      if (!presets::LoadLook(looks.at(nextLook++), &preset, &error)) return fail(error);
    } else if (option == presetOption) {
      if (!presets::ReadPresetFile(presetFiles.at(nextPreset++), &preset, &error))
        return fail(error);
    } else {
      continue;
    }
    presets::MergeRenderSettings(preset.render, &chosen);
    parsed.presets.push_back(std::move(preset));
  }

  // The command line's render settings override the presets'.
  auto decimal = [](const std::string& text, double* value) {
    return presets::ParsePlainDecimal(text, value);
  };
  if (sizeOption->count() > 0 && !presets::ParseFrameSize(size, &chosen.size.emplace())) {
    return fail("bad --size '" + size + "': use WIDTHxHEIGHT, such as 1280x720, each 1 to 16384");
  }
  if (fpsOption->count() > 0 && !presets::ParseFrameRate(fps, &chosen.fps.emplace())) {
    return fail("bad --fps '" + fps +
                "': use a rate above 0 and up to 1000, such as 25, 29.97 or 30000/1001");
  }
  if (bpmOption->count() > 0 && (!decimal(bpm, &chosen.bpm.emplace()) || !(*chosen.bpm > 0.0) ||
                                 *chosen.bpm > presets::kMaxBpm)) {
    return fail("bad --bpm '" + bpm + "': it must be above 0 and up to 1000");
  }
  if (startOption->count() > 0 &&
      (!decimal(start, &chosen.start.emplace()) || *chosen.start < 0.0)) {
    return fail("bad --start '" + start + "': give seconds, 0 or more");
  }
  if (backgroundOption->count() > 0) {
    if (Lower(background) == "checker") {
      parsed.checkerboard = true;
    } else if (presets::ParseColour(background, &chosen.background.emplace())) {
      parsed.checkerboard = false;
    } else {
      return fail("bad --background '" + background +
                  "': use checker, #RRGGBB or black, white, grey, red, green, blue, magenta");
    }
  }
  if (clockOption->count() > 0) {
    const std::string mode = Lower(clock);
    if (mode == "real") {
      parsed.clock = ClockMode::kRealTime;
    } else if (mode == "frames") {
      parsed.clock = ClockMode::kFrameByFrame;
    } else {
      return fail("bad --clock '" + clock + "': use real or frames");
    }
  }
  if (framesOption->count() > 0) {
    long long count = 0;
    if (!ParseCount(frames, &count) || count < 1)
      return fail("bad --frames " + frames + ": draw at least one frame");
    parsed.frames = count;
  }
  if (!parsed.screenshot.empty()) {
    if (!EndsWith(parsed.screenshot, ".png"))
      return fail("bad --screenshot '" + parsed.screenshot + "': screenshots are written as .png");
    if (!parsed.frames) parsed.frames = 1;
  }
  if (parsed.frames) {
    // A run that ends by itself repeats: every frame is drawn, at the renderer's times.
    if (parsed.clock == ClockMode::kRealTime)
      return fail("--frames draws frame by frame: it cannot go with --clock real");
    if (parsed.paused) return fail("--frames plays its frames: it cannot go with --paused");
    parsed.clock = ClockMode::kFrameByFrame;
  }
  for (const std::string& assignment : parsed.assignments) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
      return fail("bad --set '" + assignment + "': use NAME=VALUE");
    }
  }
  *options = std::move(parsed);
  return result;
}

}  // namespace kiv::preview
