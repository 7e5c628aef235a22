/*
 * Turns kiv-preview's command line into PreviewOptions. CLI11 reads each option into a local
 * string or flag, and presets::Parse runs it. Each given option is then checked in turn, and the
 * first bad one returns kError with a one-line message. Looks and preset files are read before
 * --bpm, --start and --background, so the command line's values override the presets' in `chosen`.
 * --screenshot implies --frames 1, and --frames forces the frame-by-frame clock.
 */
#include "tools/preview/preview_options.h"

#include <CLI/CLI.hpp>
#include <cctype>

#include "tools/presets/decimal_text.h"
#include "tools/presets/shared_options.h"
#include "tools/preview/preview_paths.h"

namespace kiv::preview {
namespace {

// Lowercases byte by byte; the unsigned char cast keeps bytes above 127 from reaching tolower as
// negative values, which is undefined.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Accepts only 1 to 12 ASCII digits, so stoll can neither throw nor overflow: the largest,
// 999999999999, fits in long long. Signs, spaces and "0x" are refused; zero passes here and is
// rejected by the caller.
bool ParseCount(const std::string& text, long long* value) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  *value = std::stoll(text);
  return true;
}

// Case-insensitive suffix test, so "SHOT.PNG" ends with ".png"; the size check comes first so
// substr never gets a start beyond the text.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == Lower(end);
}

}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv, PreviewOptions* options) {
  // Filled as a local copy and moved into `options` only when every check has passed, so a failing
  // command line leaves the caller's options untouched.
  PreviewOptions parsed;
  CLI::App app{
      "Plays a picture, an image sequence, a clip, a webcam or the built-in demo subject live\n"
      "through the Kiv Sorvaneth FFGL plug-in, with a panel of all its parameters.\n"
      "Keys: space play/pause, left/right step a frame, R record, F fullscreen, Esc quit.",
      "kiv-preview"};
  presets::SetUpParser(app, KIV_VERSION);
  app.footer(
      "The window fits the screen: a picture larger than its room is shown scaled, and the\n"
      "panel says by how much. Fullscreen shows the picture alone; Tab shows or hides the panel.\n"
      "FFmpeg's own messages go, with the preview's, to the log of the last run, in\n"
      "$XDG_STATE_HOME/kiv/, else ~/.local/state/kiv/: here " +
      LogPath().string());
  presets::SharedOptions shared(
      {"kiv-render --list-looks", "Set a parameter by name or display name; options by label",
       "Size the plug-in renders at (default: the input's; demo 960x540)",
       "Frame rate of stepping and of the frame-by-frame clock (default: the input's, else 30)"});

  // Kept as text and parsed below, so a bad value gets the preview's own message rather than the
  // parser's.
  std::string bpm, start, background, clock, frames;
  bool webcam = false;
  app.add_option("input", parsed.input,
                 "Still image, image sequence (frame_%04d.png), video or webcam (/dev/video0); "
                 "none: the demo subject");
  auto* webcamOption = app.add_flag("--webcam", webcam, "Play the webcam /dev/video0");
  shared.DeclarePresets(app, &parsed.assignments);
  shared.DeclarePlugin(app, &parsed.plugin);
  shared.DeclareFrame(app);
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
  app.add_flag("--lighten", parsed.lighten,
               "When the plug-in stays under 10 fps, make the preview lighter at once (half "
               "size, then Render Scale 50%) instead of offering it");
  auto* framesOption =
      app.add_option("--frames", frames, "Draw N frames on the frame-by-frame clock, then quit")
          ->type_name("N");
  app.add_option("--screenshot", parsed.screenshot,
                 "After the last frame (--frames, default 1) write the window to this .png")
      ->type_name("FILE.png");
  app.add_option("--record-to", parsed.recordTo,
                 "Where Record (R) writes: .mp4, .mov or .gif (default: as Copy render command)")
      ->type_name("FILE");
  auto* recordLengthOption =
      app.add_option("--record-length", parsed.recordSeconds, "Length of a recording in seconds")
          ->type_name("S");

  ParseResult result;
  const presets::ParseAnswer answer = presets::Parse(app, argc, argv, &result.text);
  if (answer != presets::ParseAnswer::kRun) {
    // Help and version both end the run with their text on standard output.
    result.status =
        answer == presets::ParseAnswer::kError ? ParseStatus::kError : ParseStatus::kExit;
    return result;
  }
  // Returns the result by value, so each check can end the function with `return fail(...)`.
  auto fail = [&result](std::string message) {
    result.status = ParseStatus::kError;
    result.text = std::move(message);
    return result;
  };

  // Written as `!(x > 0.0)` so that NaN is rejected too, which `x <= 0.0` would let through.
  if (recordLengthOption->count() > 0 && !(parsed.recordSeconds > 0.0)) {
    return fail("bad --record-length: a recording lasts more than 0 s");
  }
  // The flag fills the positional input, so giving both is an error rather than one of them
  // silently winning.
  if (webcamOption->count() > 0) {
    if (!parsed.input.empty()) return fail("give an INPUT or --webcam, not both");
    parsed.input = kDefaultWebcam;
  }

  // Looks and preset files, then the command line's render settings over them.
  presets::RenderSettings& chosen = parsed.chosen;
  std::string error;
  // Must run before the --bpm, --start and --background checks: those write into `chosen` after
  // the presets have, so the command line's values win.
  if (!shared.ReadPresetsAndFrame(app, &chosen, &parsed.presets, &error)) return fail(error);
  auto decimal = [](const std::string& text, double* value) {
    return presets::ParsePlainDecimal(text, value);
  };
  // emplace() creates the optional's value for the parser to write into; the accepted range is
  // above 0 up to kMaxBpm.
  if (bpmOption->count() > 0 && (!decimal(bpm, &chosen.bpm.emplace()) || !(*chosen.bpm > 0.0) ||
                                 *chosen.bpm > presets::kMaxBpm)) {
    return fail("bad --bpm '" + bpm + "': it must be above 0 and up to 1000");
  }
  if (startOption->count() > 0 &&
      (!decimal(start, &chosen.start.emplace()) || *chosen.start < 0.0)) {
    return fail("bad --start '" + start + "': give seconds, 0 or more");
  }
  // "checker" in any case picks the checkerboard; a colour is stored in chosen.background and
  // turns the checkerboard off.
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
    // ParseCount accepts "0", so `count < 1` is what refuses a run of zero frames.
    if (!ParseCount(frames, &count) || count < 1)
      return fail("bad --frames " + frames + ": draw at least one frame");
    parsed.frames = count;
  }
  if (!parsed.screenshot.empty()) {
    if (!EndsWith(parsed.screenshot, ".png"))
      return fail("bad --screenshot '" + parsed.screenshot + "': screenshots are written as .png");
    // A screenshot is taken after the last frame, so without --frames one frame is drawn.
    if (!parsed.frames) parsed.frames = 1;
  }
  // Checked after --clock has been read: an explicit real clock with --frames fails, and no
  // --clock becomes frame by frame.
  if (parsed.frames) {
    // A run that ends by itself repeats: every frame is drawn, at the renderer's times.
    if (parsed.clock == ClockMode::kRealTime)
      return fail("--frames draws frame by frame: it cannot go with --clock real");
    parsed.clock = ClockMode::kFrameByFrame;
  }
  // Only the form of each --set assignment is checked here; the plug-in's parameters are not known
  // yet.
  if (!presets::SharedOptions::CheckAssignments(parsed.assignments, &error)) return fail(error);
  *options = std::move(parsed);
  return result;
}

}  // namespace kiv::preview
