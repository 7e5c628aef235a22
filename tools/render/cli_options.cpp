/*
 * Turns the renderer's arguments into RenderOptions. The CLI11 app declares every option and
 * presets::Parse runs it. ParseCommandLine then checks each value, lays it over what the presets
 * gave in `chosen`, copies the merged settings into the plain fields, and checks the outputs
 * against each other and against the options that need or forbid them. An error returns through
 * the fail lambda with status kError and leaves *options untouched, while advice collects in
 * warnings. KeepOutputCodecs and CheckEncoderSettings run only once the outputs are known.
 */
#include "tools/render/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cmath>

#include "tools/presets/codec_names.h"
#include "tools/presets/shared_options.h"
#include "tools/render/output_transaction.h"
#include "tools/render/sequence_pattern.h"

namespace kiv::render {
namespace {

// Goes through unsigned char because std::tolower is undefined for negative values other than EOF.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The render's codec choices as a preset keeps them: the default codecs chosen
// (--codec, presets), and for a container without one the codec its first
// output names. A codec an output names that the preset cannot keep is said.
void KeepOutputCodecs(RenderOptions& options, ParseResult* result) {
  // The first output naming a codec for a container fills that container's empty slot; a later,
  // different one only warns, and only when a preset is being saved.
  std::vector<std::string>& kept = options.chosen.codecs;
  for (const Output& output : options.outputs) {
    if (output.codec.empty()) continue;
    // Needs output.codec to be a name FindCodec knows, since its result is used unchecked.
    const std::string container = presets::FindCodec(output.codec)->container;
    // An empty answer means no codec is kept for this container yet.
    const auto earlier = presets::CodecForContainer(kept, container);
    if (!earlier) {
      presets::SetContainerCodec(output.codec, &kept);
    } else if (*earlier != output.codec && !options.savePreset.empty()) {
      result->warnings.push_back(options.savePreset + " keeps " + *earlier + " for " + container +
                                 " outputs, not " + output.path + "'s " + output.codec);
    }
  }
}

// --crf and --speed against the outputs that take them, and --codec against the
// containers written.
bool CheckEncoderSettings(const RenderOptions& options, const std::vector<std::string>& codecs,
                          bool crfGiven, bool speedGiven, ParseResult* result, std::string* error) {
  // x26x covers both .mp4 kinds (H.264 and H.265), and vp9 the .webm kind.
  bool x26x = false, vp9 = false;
  std::vector<std::string> containers;
  for (const Output& output : options.outputs) {
    x26x = x26x || output.kind == OutputKind::kMp4 || output.kind == OutputKind::kMp4H265;
    vp9 = vp9 || output.kind == OutputKind::kWebmVp9;
    containers.push_back(ExtensionOf(output.path));
  }
  // The --crf range checked at parse time reaches VP9's top; any .mp4 output brings the lower
  // H.264/H.265 limit, so a value only VP9 takes fails here.
  if (options.crf && *options.crf > presets::kMaxX26xCrf && x26x) {
    *error = "bad --crf " + std::to_string(*options.crf) + ": H.264 and H.265 take 0 to 51";
    return false;
  }
  // With no outputs, only a contact sheet or a preset being saved, none of these warnings are
  // given.
  const bool encodes = !options.outputs.empty();
  if (crfGiven && encodes && !x26x && !vp9)
    result->warnings.push_back("--crf applies to H.264, H.265 and VP9 outputs only; ignored");
  if (speedGiven && encodes && !x26x)
    result->warnings.push_back("--speed applies to H.264 and H.265 outputs only; ignored");
  // A preset being saved keeps a codec for files this render does not write.
  for (const std::string& name : codecs) {
    const std::string container = presets::FindCodec(name)->container;
    // Skipped when saving a preset, which keeps the codec for later renders.
    if (encodes && options.savePreset.empty() &&
        std::find(containers.begin(), containers.end(), container) == containers.end())
      result->warnings.push_back("--codec " + name + " applies to " + container +
                                 " outputs; there are none");
  }
  return true;
}

}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv, RenderOptions* options) {
  // Filled locally and moved into *options only on success.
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

  std::string background, speed;
  std::vector<std::string> outputs, codecs;
  // Plain locals; whether they were given is read from app.count, not from their values.
  int crf = 0;
  long long frames = 0;
  app.add_option("input", parsed.input,
                 "Still image, image sequence (frame_%04d.png) or video; none: the demo subject");
  app.add_option("-o,--output", outputs,
                 "Output: .png (last frame), frame_%04d.png, .mov, .mp4, .webm or .gif; repeat for "
                 "several. FILE:CODEC gives a video its own codec (out.mov:hap-q)")
      ->type_name("FILE[:CODEC]")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  app.add_option("--contact-sheet", parsed.contactSheet,
                 "Also write a grid of frames, each labelled with its time, to this .png");
  shared.DeclarePresets(app, &parsed.assignments);
  std::vector<std::string> keyTexts;
  app.add_option("--key", keyTexts,
                 "Move a parameter over time: NAME=TIME:VALUE,... with TIME in seconds or beats "
                 "(4b); :smooth or :hold after a value shapes the way on to the next key "
                 "(\"Debris=0:0:smooth,2:1\"). One --key per parameter")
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
  // CLI11 rejects --frames and --duration given together.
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
  app.add_option("--codec", codecs,
                 "Codec of the .mov, .mp4 or .webm outputs that name none; repeat for each "
                 "container. .mov: prores (ProRes 4444 with alpha, default), prores-4444xq, "
                 "prores-422hq, hap, hap-alpha, hap-q; .mp4: h264 (default), h265; .webm: vp9 "
                 "(with alpha). ProRes 422 HQ, HAP, HAP Q, H.264 and H.265 are over --background")
      ->type_name("CODEC")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  app.add_option("--crf", crf,
                 "Quality of H.264, H.265 and VP9: lower is better and larger (H.264 and H.265 "
                 "0-51, default 23 and 28; VP9 0-63, default 32)")
      ->type_name("N");
  app.add_option("--speed", speed,
                 "Speed preset of H.264 and H.265: ultrafast, superfast, veryfast, faster, fast, "
                 "medium (default), slow, slower, veryslow; slower is smaller at the same quality")
      ->type_name("NAME");
  app.add_option(
         "--background", background,
         "Colour under the picture in opaque outputs (.mp4, .gif, ProRes 422 HQ, HAP, HAP Q): "
         "#RRGGBB or a name (default black)")
      ->type_name("COLOUR");
  app.add_flag("--premultiplied", parsed.premultiplied,
               "Keep the plug-in's premultiplied alpha in .png and .mov (default: straight)");
  app.add_flag(
      "--no-audio", parsed.noAudio,
      "Leave the input's audio out of .mov, .mp4 and .webm outputs (default: carried over)");
  app.add_flag("--keep-numbers", parsed.keepNumbers,
               "Number frame_%04d.png outputs like the input's frames, not from 0");
  app.add_flag("-q,--quiet", parsed.quiet, "No progress bar, summary or warnings");

  ParseResult result;
  // The help or version text, or the parse error, is left in result.text.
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

  // Returns a copy of result, so warnings gathered before the failure go with it.
  auto fail = [&result](std::string message) {
    result.status = ParseStatus::kError;
    result.text = std::move(message);
    return result;
  };
  // Render settings: the command line's, else the presets', else the defaults.
  auto given = [&app](const char* name) { return app.count(name) > 0; };
  presets::RenderSettings& chosen = parsed.chosen;
  std::string error;
  // Presets are read first so the command-line values below override them.
  if (!shared.ReadPresetsAndFrame(app, &chosen, &parsed.presets, &error)) return fail(error);
  // Either length option replaces both preset values, so a preset's frame count cannot outlive a
  // command-line --duration.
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
    // Written as !(x > 0.0) so NaN fails as well.
    if (!(*parsed.duration > 0.0)) return fail("bad --duration: it must be above 0 seconds");
    chosen.duration = parsed.duration;
  }
  if (given("--start")) {
    // NaN fails the first test and infinity the second.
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
  // Each --codec is checked against every earlier one, so two for one container fail, such as
  // --codec prores then --codec hap, both .mov.
  for (auto name = codecs.begin(); name != codecs.end(); ++name) {
    const presets::CodecName* codec = presets::FindCodec(*name);
    if (codec == nullptr) return fail("bad --codec '" + *name + "': use " + presets::CodecList());
    for (auto earlier = codecs.begin(); earlier != name; ++earlier) {
      // FindCodec on an earlier name cannot be null here, since that name already passed the check
      // above; the container is wrapped in std::string so the two compare by text.
      if (presets::FindCodec(*earlier)->container == std::string(codec->container)) {
        return fail("--codec " + *earlier + " and --codec " + *name + " are both for " +
                    codec->container + " outputs: give one per container, or name an output's " +
                    "own (out" + codec->container + ":" + *name + ")");
      }
    }
    presets::SetContainerCodec(*name, &chosen.codecs);
  }
  if (given("--crf")) {
    // This is the widest limit over all encoders; CheckEncoderSettings narrows it once the outputs
    // are known.
    if (crf < 0 || crf > presets::kMaxCrf)
      return fail("bad --crf " + std::to_string(crf) +
                  ": use 0 (best) to 51 (H.264, H.265) or 63 (VP9)");
    chosen.crf = crf;
  }
  if (given("--speed")) {
    if (!presets::IsSpeedName(speed))
      return fail("bad --speed '" + speed +
                  "': use ultrafast, superfast, veryfast, faster, fast, medium, slow, slower or "
                  "veryslow");
    // Stored in lower case, whatever case IsSpeedName accepted.
    chosen.speed = Lower(speed);
  }
  // emplace sets the optional before parsing; a bad colour returns an error at once, so the
  // half-filled value is never used.
  if (given("--background") && !ParseColour(background, &chosen.background.emplace())) {
    return fail("bad --background '" + background +
                "': use #RRGGBB or black, white, grey, red, green, blue, magenta");
  }
  if (given("--premultiplied")) chosen.premultiplied = true;

  // The merged settings become the fields the renderer reads, with defaults where neither source
  // gave one: start 0, 120 bpm, a black background and straight alpha.
  parsed.size = chosen.size;
  parsed.fps = chosen.fps;
  parsed.frames = chosen.frames;
  parsed.duration = chosen.duration;
  parsed.start = chosen.start.value_or(0.0);
  parsed.bpm = chosen.bpm.value_or(120.0);
  parsed.loop = chosen.loop;
  parsed.crf = chosen.crf;
  parsed.speed = chosen.speed.value_or("");
  parsed.background = chosen.background.value_or(Rgb{0, 0, 0});
  parsed.premultiplied = chosen.premultiplied.value_or(false);
  // --at and --warmup come only from the command line, so they are checked after the merge.
  if (parsed.at && (!(*parsed.at >= 0.0) || !std::isfinite(*parsed.at)))
    return fail("bad --at: give the time in seconds, 0 or more");
  if (parsed.warmup && (!(*parsed.warmup >= 0.0) || !std::isfinite(*parsed.warmup)))
    return fail("bad --warmup: give seconds, 0 or more");
  // Parameter values are checked here for form only, since the plug-in is not loaded yet.
  if (!presets::SharedOptions::CheckAssignments(parsed.assignments, &error)) return fail(error);
  for (const std::string& text : keyTexts) {
    presets::ParameterKeys keys;
    if (!presets::ParseKeyAssignment(text, &keys, &error)) return fail(error);
    parsed.keys.push_back(std::move(keys));
  }
  if (!parsed.savePreset.empty() && ExtensionOf(parsed.savePreset) != ".json") {
    return fail("bad --save-preset '" + parsed.savePreset + "': presets are written as .json");
  }
  // Listing needs no outputs, so it returns before the output checks.
  if (parsed.listParams || parsed.listLooks) {
    *options = std::move(parsed);
    return result;
  }

  // A contact sheet or a preset file alone is enough output.
  if (outputs.empty() && parsed.contactSheet.empty() && parsed.savePreset.empty()) {
    return fail(
        "no output: give -o OUTPUT, --contact-sheet FILE.png and/or --save-preset FILE.json");
  }
  bool opaque = false, clip = false, sequence = false;
  for (const std::string& text : outputs) {
    Output output;
    std::string error;
    // Splits FILE:CODEC into the path and the codec, which stays empty when none is named.
    SplitOutputCodec(text, &output.path, &output.codec);
    const std::string& path = output.path;
    // chosen.codecs supplies the codec for an output that names none.
    if (!OutputKindFor(path, output.codec, chosen.codecs, &output.kind, &error)) return fail(error);
    for (const Output& earlier : parsed.outputs) {
      // Equal text gets its own message first; SameFile is asked only about paths whose text
      // differs.
      if (earlier.path == path) return fail("'" + path + "' is given as an output twice");
      if (SameFile(earlier.path, path)) {
        return fail("'" + earlier.path + "' and '" + path +
                    "' are one file: give each output a file of its own");
      }
    }
    if (!parsed.savePreset.empty() && SameFile(path, parsed.savePreset))
      return fail("'" + path + "' is both an output and the preset");
    // opaque marks any output that drops alpha, clip any output other than a single .png, and
    // sequence any frame_%04d.png output.
    opaque = opaque || !KeepsAlpha(output.kind);
    clip = clip || output.kind != OutputKind::kPngStill;
    sequence = sequence || output.kind == OutputKind::kPngSequence;
    parsed.outputs.push_back(output);
  }
  // Given the --codec names as typed, before KeepOutputCodecs adds the codecs the outputs name to
  // chosen.codecs.
  if (!CheckEncoderSettings(parsed, codecs, given("--crf"), given("--speed"), &result, &error))
    return fail(error);
  if (!parsed.contactSheet.empty()) {
    if (ExtensionOf(parsed.contactSheet) != ".png") {
      return fail("unsupported contact sheet '" + parsed.contactSheet + "': it is written as .png");
    }
    // A contact sheet must name one file, not a numbered pattern.
    if (HasSequenceConversion(parsed.contactSheet)) {
      return fail("unsupported contact sheet '" + parsed.contactSheet +
                  "': it is one .png, not a pattern");
    }
    for (const Output& output : parsed.outputs) {
      if (SameFile(output.path, parsed.contactSheet))
        return fail("the contact sheet and an output are the same file");
    }
  }

  // Clip options typed next to --at are errors; the same settings coming from a preset are dropped
  // below instead.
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
  // A loop with only a contact sheet or a preset being saved still passes.
  if (parsed.loop && !parsed.outputs.empty() && !clip) {
    return fail("--loop makes a clip: give a .mov, .mp4, .gif or frame_%04d.png output");
  }
  // Runs after every output passed its checks, so its warnings name only accepted outputs.
  KeepOutputCodecs(parsed, &result);
  // Only a command-line --premultiplied warns; one set by a preset does not.
  if (given("--premultiplied") && opaque) {
    result.warnings.push_back(
        "--premultiplied has no effect on opaque outputs (.mp4, .gif, ProRes 422 HQ, HAP, HAP Q)");
  }
  // Warns for an explicit --keep-numbers with no frame_%04d.png output among those given.
  if (parsed.keepNumbers && !sequence) {
    result.warnings.push_back("--keep-numbers applies to frame_%04d.png outputs only; ignored");
  }
  *options = std::move(parsed);
  return result;
}

}  // namespace kiv::render
