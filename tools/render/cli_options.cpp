#include "tools/render/cli_options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/render/sequence_pattern.h"

namespace kiv::render {
namespace {

constexpr int kMaxDimension = 16384;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool ParseWholeNumber(const std::string& text, long long* value) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  *value = std::strtoll(text.c_str(), &end, 10);
  return *end == '\0';
}

bool ParseDecimal(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(*value);
}

}  // namespace

bool ParseFrameSize(const std::string& text, FrameSize* size) {
  const std::size_t x = Lower(text).find('x');
  if (x == std::string::npos) return false;
  long long width = 0, height = 0;
  if (!ParseWholeNumber(text.substr(0, x), &width) ||
      !ParseWholeNumber(text.substr(x + 1), &height)) {
    return false;
  }
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return false;
  *size = FrameSize{static_cast<int>(width), static_cast<int>(height)};
  return true;
}

bool ParseFrameRate(const std::string& text, FrameRate* rate) {
  const std::size_t slash = text.find('/');
  if (slash != std::string::npos) {
    long long numerator = 0, denominator = 0;
    if (!ParseWholeNumber(text.substr(0, slash), &numerator) ||
        !ParseWholeNumber(text.substr(slash + 1), &denominator) || numerator < 1 ||
        denominator < 1 || numerator > 1000000 || denominator > 1000000) {
      return false;
    }
    *rate = FrameRate{static_cast<int>(numerator), static_cast<int>(denominator)};
  } else {
    double value = 0.0;
    if (!ParseDecimal(text, &value) || value <= 0.0 || value > 1000.0) return false;
    // The usual NTSC rates as their exact fractions; any other decimal in thousandths.
    if (std::fabs(value - 29.97) < 0.005) {
      *rate = FrameRate{30000, 1001};
    } else if (std::fabs(value - 59.94) < 0.005) {
      *rate = FrameRate{60000, 1001};
    } else if (std::fabs(value - 23.976) < 0.0005) {
      *rate = FrameRate{24000, 1001};
    } else if (value == std::floor(value)) {
      *rate = FrameRate{static_cast<int>(value), 1};
    } else {
      *rate = FrameRate{static_cast<int>(std::lround(value * 1000.0)), 1000};
    }
  }
  return rate->Value() <= 1000.0;
}

bool ParseColour(const std::string& text, Rgb* colour) {
  static const struct {
    const char* name;
    Rgb value;
  } kNamed[] = {{"black", {0, 0, 0}},      {"white", {255, 255, 255}}, {"grey", {128, 128, 128}},
                {"gray", {128, 128, 128}}, {"red", {255, 0, 0}},       {"green", {0, 255, 0}},
                {"blue", {0, 0, 255}},     {"magenta", {255, 0, 255}}};
  const std::string lower = Lower(text);
  for (const auto& named : kNamed) {
    if (lower == named.name) {
      *colour = named.value;
      return true;
    }
  }
  std::string hex = lower;
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  if (hex.size() != 6) return false;
  for (char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  const unsigned long value = std::strtoul(hex.c_str(), nullptr, 16);
  *colour = Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value)};
  return true;
}

ParseResult ParseCommandLine(int argc, const char* const* argv, RenderOptions* options) {
  RenderOptions parsed;
  CLI::App app{
      "Renders a picture, an image sequence or a video through the Kiv Sorvaneth FFGL plug-in.\n"
      "With no INPUT it renders the built-in demo subject.",
      "kiv-render"};
  app.get_formatter()->column_width(30);
  // A repeated option overrides the earlier one, so scripts can append to a
  // base command; --set alone collects every occurrence.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  std::string size, fps, background, codec = "prores";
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
                 "Also write a grid of frames to this .png");
  app.add_option(
         "--set", parsed.assignments,
         "Set a parameter by name or display name; options by label (Material=\"Leaf Paper\")")
      ->type_name("NAME=VALUE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false);
  app.add_flag("--list-params", parsed.listParams, "Print the plug-in's parameters and exit");
  app.add_option("--size", size,
                 "Output size, such as 1920x1080 (default: the input's; demo 960x540)")
      ->type_name("WxH");
  app.add_option("--fps", fps,
                 "Frame rate: 25, 29.97 or 30000/1001 (default: the input's, else 30)")
      ->type_name("RATE");
  auto* framesOption =
      app.add_option("--frames", frames, "Number of frames to render")->type_name("N");
  auto* durationOption =
      app.add_option("--duration", parsed.duration, "Seconds to render")->type_name("SECONDS");
  framesOption->excludes(durationOption);
  app.add_option("--start", parsed.start,
                 "Start this many seconds into the input (and the host clock)")
      ->type_name("SECONDS");
  app.add_option("--bpm", parsed.bpm, "Tempo sent to the plug-in with the bar phase (default 120)");
  app.add_option("--plugin", parsed.plugin,
                 "The FFGL plug-in (default: Kiv_Sorvaneth.so beside kiv-render)")
      ->type_name("PATH");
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
  app.add_flag("-q,--quiet", parsed.quiet, "No progress bar, summary or warnings");

  ParseResult result;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.status = ParseStatus::kExit;
    result.text = app.help();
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
  if (!size.empty() && !ParseFrameSize(size, &parsed.size.emplace())) {
    return fail("bad --size '" + size + "': use WIDTHxHEIGHT, such as 1280x720, each 1 to 16384");
  }
  if (!fps.empty() && !ParseFrameRate(fps, &parsed.fps.emplace())) {
    return fail("bad --fps '" + fps +
                "': use a rate above 0 and up to 1000, such as 25, 29.97 or 30000/1001");
  }
  if (framesOption->count() > 0) {
    if (frames < 1)
      return fail("bad --frames " + std::to_string(frames) + ": render at least one frame");
    parsed.frames = frames;
  }
  if (parsed.duration && !(*parsed.duration > 0.0))
    return fail("bad --duration: it must be above 0 seconds");
  if (!(parsed.start >= 0.0) || !std::isfinite(parsed.start))
    return fail("bad --start: it must be 0 or more");
  if (!(parsed.bpm > 0.0) || parsed.bpm > 1000.0)
    return fail("bad --bpm: it must be above 0 and up to 1000");
  const std::string codecName = Lower(codec);
  if (codecName == "prores") {
    parsed.codec = MovCodec::kProRes;
  } else if (codecName == "hap") {
    parsed.codec = MovCodec::kHap;
  } else {
    return fail("bad --codec '" + codec + "': use prores or hap");
  }
  if (!background.empty() && !ParseColour(background, &parsed.background)) {
    return fail("bad --background '" + background +
                "': use #RRGGBB or black, white, grey, red, green, blue, magenta");
  }
  for (const std::string& assignment : parsed.assignments) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
      return fail("bad --set '" + assignment + "': use NAME=VALUE");
    }
  }

  if (!parsed.listParams) {
    if (outputs.empty() && parsed.contactSheet.empty()) {
      return fail("no output: give -o OUTPUT and/or --contact-sheet FILE.png");
    }
    bool hap = false, opaque = false;
    for (const std::string& path : outputs) {
      Output output{path, OutputKind::kPngStill};
      std::string error;
      if (!OutputKindFor(path, parsed.codec, &output.kind, &error)) return fail(error);
      for (const Output& earlier : parsed.outputs) {
        if (earlier.path == path) return fail("'" + path + "' is given as an output twice");
      }
      hap = hap || output.kind == OutputKind::kMovHap;
      opaque = opaque || !KeepsAlpha(output.kind);
      parsed.outputs.push_back(output);
    }
    if (codecName == "hap" && !hap)
      result.warnings.push_back("--codec applies to .mov outputs only; ignored");
    if (parsed.premultiplied && opaque) {
      result.warnings.push_back("--premultiplied has no effect on opaque .mp4 and .gif outputs");
    }
    if (!parsed.contactSheet.empty()) {
      if (ExtensionOf(parsed.contactSheet) != ".png") {
        return fail("unsupported contact sheet '" + parsed.contactSheet +
                    "': it is written as .png");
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
  }
  *options = std::move(parsed);
  return result;
}

}  // namespace kiv::render
