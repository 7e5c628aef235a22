#include "tools/render/cli_options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cmath>

#include "tools/presets/shared_options.h"
#include "tools/render/sequence_pattern.h"

namespace kiv::render {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv, RenderOptions* options) {
  RenderOptions parsed;
  CLI::App app{
      "Renders a picture, an image sequence or a video through the Kiv Sorvaneth FFGL plug-in.\n"
      "With no INPUT it renders the built-in demo subject.",
      "kiv-render"};
  presets::SetUpParser(app, KIV_VERSION);
  presets::SharedOptions shared(
      {"--list-looks",
       "Set a parameter by name or display name; options by label "
       "(Material=\"Leaf Paper\")",
       "Output size, such as 1920x1080 (default: the input's; demo 960x540)",
       "Frame rate: 25, 29.97 or 30000/1001 (default: the input's, else 30)"});

  std::string background, codec = "prores";
  std::vector<std::string> outputs;
  long long frames = 0;
  app.add_option("input", parsed.input,
                 "Still image, image sequence (frame_%04d.png) or video; none: the demo subject");
  app.add_option(
         "-o,--output", outputs,
         "Output: .png (last frame), frame_%04d.png, .mov, .mp4 or .gif; repeat for several")
      ->type_name("FILE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  app.add_option("--contact-sheet", parsed.contactSheet,
                 "Also write a grid of frames, each labelled with its time, to this .png");
  shared.DeclarePresets(app, &parsed.assignments);
  std::vector<std::string> keyTexts;
  app.add_option("--key", keyTexts,
                 "Move a parameter over time: NAME=TIME:VALUE,... with TIME in seconds or beats "
                 "(4b) and :smooth or :hold after a value (\"Debris=0:0,2:1\")")
      ->type_name("NAME=KEYS")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  app.add_option("--save-preset", parsed.savePreset,
                 "Write the parameters and render settings used to a preset file")
      ->type_name("FILE.json");
  app.add_flag("--list-params", parsed.listParams,
               "Print the plug-in's parameters with what each does, and exit");
  app.add_flag("--list-looks", parsed.listLooks, "Print the named looks and exit");
  shared.DeclareFrame(app);
  auto* framesOption =
      app.add_option("--frames", frames, "Number of frames to render")->type_name("N");
  auto* durationOption =
      app.add_option("--duration", parsed.duration, "Seconds to render")->type_name("SECONDS");
  framesOption->excludes(durationOption);
  app.add_option("--start", parsed.start,
                 "Start this many seconds into the input (and the host clock)")
      ->type_name("SECONDS");
  app.add_option("--loop", parsed.loop,
                 "Make a seamless loop: the last SECONDS cross-fade into the first frame")
      ->type_name("SECONDS");
  app.add_option("--at", parsed.at, "Render only the frame at this time of the input, to .png")
      ->type_name("SECONDS");
  app.add_option("--warmup", parsed.warmup,
                 "Run the plug-in this long before the first frame written (default: all of the "
                 "input before --at, 1 s before a --loop, none otherwise)")
      ->type_name("SECONDS");
  app.add_flag("--draft", parsed.draft,
               "Quick preview: half size and Render_Scale 50% (not saved in presets)");
  app.add_option("--bpm", parsed.bpm, "Tempo sent to the plug-in with the bar phase (default 120)");
  shared.DeclarePlugin(app, &parsed.plugin);
  app.add_option("--gpu", parsed.gpu,
                 "Render on this GPU (part of its name or DRM node) or on software "
                 "(default: a GPU when there is one)")
      ->type_name("NAME|software");
  app.add_option("--codec", codec,
                 "Codec for .mov: prores (ProRes 4444, default) or hap (HAP Alpha)")
      ->type_name("prores|hap");
  app.add_option("--background", background,
                 "Colour under the picture in .mp4 and .gif: #RRGGBB or a name (default black)")
      ->type_name("COLOUR");
  app.add_flag("--premultiplied", parsed.premultiplied,
               "Keep the plug-in's premultiplied alpha in .png and .mov (default: straight)");
  app.add_flag("--no-audio", parsed.noAudio,
               "Leave the input's audio out of .mov and .mp4 outputs (default: carried over)");
  app.add_flag("--keep-numbers", parsed.keepNumbers,
               "Number frame_%04d.png outputs like the input's frames, not from 0");
  app.add_flag("-q,--quiet", parsed.quiet, "No progress bar, summary or warnings");

  ParseResult result;
  switch (presets::Parse(app, argc, argv, &result.text)) {
    case presets::ParseAnswer::kRun:
      break;
    case presets::ParseAnswer::kHelp:
      result.status = ParseStatus::kExit;
      return result;
    case presets::ParseAnswer::kVersion:
      result.status = ParseStatus::kVersion;
      return result;
    case presets::ParseAnswer::kError:
      result.status = ParseStatus::kError;
      return result;
  }

  auto fail = [&result](std::string message) {
    result.status = ParseStatus::kError;
    result.text = std::move(message);
    return result;
  };
  // Render settings: the command line's, else the presets', else the defaults.
  auto given = [&app](const char* name) { return app.count(name) > 0; };
  presets::RenderSettings& chosen = parsed.chosen;
  std::string error;
  if (!shared.ReadPresetsAndFrame(app, &chosen, &parsed.presets, &error)) return fail(error);
  if (given("--frames") || given("--duration")) {
    chosen.frames.reset();
    chosen.duration.reset();
  }
  if (given("--frames")) {
    if (frames < 1)
      return fail("bad --frames " + std::to_string(frames) + ": render at least one frame");
    chosen.frames = frames;
  }
  if (given("--duration")) {
    if (!(*parsed.duration > 0.0)) return fail("bad --duration: it must be above 0 seconds");
    chosen.duration = parsed.duration;
  }
  if (given("--start")) {
    if (!(parsed.start >= 0.0) || !std::isfinite(parsed.start))
      return fail("bad --start: it must be 0 or more");
    chosen.start = parsed.start;
  }
  if (given("--bpm")) {
    if (!(parsed.bpm > 0.0) || parsed.bpm > presets::kMaxBpm)
      return fail("bad --bpm: it must be above 0 and up to 1000");
    chosen.bpm = parsed.bpm;
  }
  if (given("--loop")) {
    if (!(*parsed.loop > 0.0) || !std::isfinite(*parsed.loop))
      return fail("bad --loop: give the cross-fade in seconds, above 0");
    chosen.loop = parsed.loop;
  }
  if (given("--codec")) {
    chosen.codec = Lower(codec);
    if (*chosen.codec != "prores" && *chosen.codec != "hap")
      return fail("bad --codec '" + codec + "': use prores or hap");
  }
  if (given("--background") && !ParseColour(background, &chosen.background.emplace())) {
    return fail("bad --background '" + background +
                "': use #RRGGBB or black, white, grey, red, green, blue, magenta");
  }
  if (given("--premultiplied")) chosen.premultiplied = true;

  parsed.size = chosen.size;
  parsed.fps = chosen.fps;
  parsed.frames = chosen.frames;
  parsed.duration = chosen.duration;
  parsed.start = chosen.start.value_or(0.0);
  parsed.bpm = chosen.bpm.value_or(120.0);
  parsed.loop = chosen.loop;
  parsed.codec = chosen.codec.value_or("prores") == "hap" ? MovCodec::kHap : MovCodec::kProRes;
  parsed.background = chosen.background.value_or(Rgb{0, 0, 0});
  parsed.premultiplied = chosen.premultiplied.value_or(false);
  if (parsed.at && (!(*parsed.at >= 0.0) || !std::isfinite(*parsed.at)))
    return fail("bad --at: give the time in seconds, 0 or more");
  if (parsed.warmup && (!(*parsed.warmup >= 0.0) || !std::isfinite(*parsed.warmup)))
    return fail("bad --warmup: give seconds, 0 or more");
  if (!presets::SharedOptions::CheckAssignments(parsed.assignments, &error)) return fail(error);
  for (const std::string& text : keyTexts) {
    presets::ParameterKeys keys;
    if (!presets::ParseKeyAssignment(text, &keys, &error)) return fail(error);
    parsed.keys.push_back(std::move(keys));
  }
  if (!parsed.savePreset.empty() && ExtensionOf(parsed.savePreset) != ".json") {
    return fail("bad --save-preset '" + parsed.savePreset + "': presets are written as .json");
  }
  if (parsed.listParams || parsed.listLooks) {
    *options = std::move(parsed);
    return result;
  }

  if (outputs.empty() && parsed.contactSheet.empty() && parsed.savePreset.empty()) {
    return fail(
        "no output: give -o OUTPUT, --contact-sheet FILE.png and/or --save-preset FILE.json");
  }
  bool hap = false, opaque = false, clip = false, sequence = false;
  for (const std::string& path : outputs) {
    Output output{path, OutputKind::kPngStill};
    std::string error;
    if (!OutputKindFor(path, parsed.codec, &output.kind, &error)) return fail(error);
    for (const Output& earlier : parsed.outputs) {
      if (earlier.path == path) return fail("'" + path + "' is given as an output twice");
    }
    if (path == parsed.savePreset) return fail("'" + path + "' is both an output and the preset");
    hap = hap || output.kind == OutputKind::kMovHap;
    opaque = opaque || !KeepsAlpha(output.kind);
    clip = clip || output.kind != OutputKind::kPngStill;
    sequence = sequence || output.kind == OutputKind::kPngSequence;
    parsed.outputs.push_back(output);
  }
  if (!parsed.contactSheet.empty()) {
    if (ExtensionOf(parsed.contactSheet) != ".png") {
      return fail("unsupported contact sheet '" + parsed.contactSheet + "': it is written as .png");
    }
    if (HasSequenceConversion(parsed.contactSheet)) {
      return fail("unsupported contact sheet '" + parsed.contactSheet +
                  "': it is one .png, not a pattern");
    }
    for (const Output& output : parsed.outputs) {
      if (output.path == parsed.contactSheet)
        return fail("the contact sheet and an output are the same file");
    }
  }

  if (parsed.at) {
    for (const char* excluded : {"--start", "--frames", "--duration", "--loop"}) {
      if (given(excluded))
        return fail(std::string("--at renders one frame: it cannot go with ") + excluded);
    }
    if (clip) {
      return fail("--at renders one frame: its outputs are .png files (and a contact sheet)");
    }
    // A preset's clip settings do not apply to a single frame.
    parsed.start = 0.0;
    parsed.frames.reset();
    parsed.duration.reset();
    parsed.loop.reset();
  }
  if (parsed.loop && !parsed.outputs.empty() && !clip) {
    return fail("--loop makes a clip: give a .mov, .mp4, .gif or frame_%04d.png output");
  }
  if (given("--codec") && !hap && *chosen.codec == "hap")
    result.warnings.push_back("--codec applies to .mov outputs only; ignored");
  if (given("--premultiplied") && opaque) {
    result.warnings.push_back("--premultiplied has no effect on opaque .mp4 and .gif outputs");
  }
  if (parsed.keepNumbers && !sequence) {
    result.warnings.push_back("--keep-numbers applies to frame_%04d.png outputs only; ignored");
  }
  *options = std::move(parsed);
  return result;
}

}  // namespace kiv::render
