/*
 * Tests the kiv-render command-line parser. ParseCommandLine fills a RenderOptions and returns a
 * ParseResult whose status says whether to run, exit or fail, whose text holds the help or error
 * message and whose warnings list problems that do not stop the run. The tests cover each output's
 * kind from its extension and codec, codec choices kept for a saved preset, defaults, rejected
 * command lines, repeated options, and the helper parsers for frame rates, colours and encoder
 * frame sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/render/cli_options.h"

namespace kiv::render {
namespace {

// Takes the vector by value so that inserting the program name leaves the caller's list alone;
// argc counts that inserted name, so the parser sees the arguments from position 1 on, as main
// would.
ParseResult Parse(std::vector<const char*> arguments, RenderOptions* options) {
  arguments.insert(arguments.begin(), "kiv-render");
  return ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), options);
}

// One of each kind of option at once, so a parser that mixes up options, or lets one option
// consume another's value, shows up here.
TEST(RenderCliOptionsTest, ReadsAFullCommandLine) {
  RenderOptions options;
  const ParseResult result = Parse({"clip.mov",
                                    "-o",
                                    "out_%04d.png",
                                    "--set",
                                    "Strips=6",
                                    "--set",
                                    "Material=Leaf Paper",
                                    "--size",
                                    "1280x720",
                                    "--fps",
                                    "29.97",
                                    "--frames",
                                    "48",
                                    "--start",
                                    "1.5",
                                    "--bpm",
                                    "128",
                                    "--codec",
                                    "hap",
                                    "--background",
                                    "#102030",
                                    "--premultiplied",
                                    "--contact-sheet",
                                    "sheet.png"},
                                   &options);
  // result.text is streamed on failure so that a wrong status shows the parser's own message.
  ASSERT_EQ(result.status, ParseStatus::kRun) << result.text;
  EXPECT_EQ(options.input, "clip.mov");
  ASSERT_EQ(options.outputs.size(), 1u);
  EXPECT_EQ(options.outputs[0].path, "out_%04d.png");
  // The %04d frame number in the name is what makes this a PNG sequence rather than a single
  // still.
  EXPECT_EQ(options.outputs[0].kind, OutputKind::kPngSequence);
  EXPECT_EQ(options.assignments, (std::vector<std::string>{"Strips=6", "Material=Leaf Paper"}));
  ASSERT_TRUE(options.size);
  EXPECT_EQ(options.size->width, 1280);
  EXPECT_EQ(options.size->height, 720);
  ASSERT_TRUE(options.fps);
  // 29.97 is stored as the exact fraction 30000/1001, not as a rounded float rate.
  EXPECT_EQ(options.fps->numerator, 30000);
  EXPECT_EQ(options.fps->denominator, 1001);
  EXPECT_EQ(options.frames, 48);
  EXPECT_DOUBLE_EQ(options.start, 1.5);
  EXPECT_DOUBLE_EQ(options.bpm, 128.0);
  EXPECT_EQ(options.background, (Rgb{0x10, 0x20, 0x30}));
  EXPECT_TRUE(options.premultiplied);
  EXPECT_EQ(options.contactSheet, "sheet.png");
  // --codec hap means nothing for a PNG sequence: said, not fatal.
  ASSERT_EQ(result.warnings.size(), 1u);
  // Only the option's name is checked, so the warning's wording can change without breaking the
  // test.
  EXPECT_NE(result.warnings[0].find("--codec"), std::string::npos);
}

// Each case is a single output; the expected kind comes from the extension, any --codec for that
// container, or a ":codec" suffix on the path, with the suffix taking precedence.
TEST(RenderCliOptionsTest, OutputKindFollowsTheExtensionAndCodec) {
  struct Case {
    std::vector<const char*> arguments;
    OutputKind kind;
  } cases[] = {
      {{"-o", "a.PNG"}, OutputKind::kPngStill},
      {{"-o", "a_%d.png"}, OutputKind::kPngSequence},
      {{"-o", "a.mov"}, OutputKind::kMovProRes},
      {{"-o", "a.mov", "--codec", "HAP"}, OutputKind::kMovHap},
      {{"-o", "a.mov", "--codec", "hap-alpha"}, OutputKind::kMovHapAlpha},
      {{"-o", "a.mov", "--codec", "hap-q"}, OutputKind::kMovHapQ},
      {{"-o", "a.mov", "--codec", "prores-4444"}, OutputKind::kMovProRes},
      {{"-o", "a.mov", "--codec", "prores-4444xq"}, OutputKind::kMovProResXq},
      {{"-o", "a.mov", "--codec", "prores-422hq"}, OutputKind::kMovProRes422Hq},
      {{"-o", "a.mp4"}, OutputKind::kMp4},
      {{"-o", "a.mp4", "--codec", "h265"}, OutputKind::kMp4H265},
      {{"-o", "a.webm"}, OutputKind::kWebmVp9},
      {{"-o", "a.gif"}, OutputKind::kGif},
      // A codec for another container leaves this one's default.
      {{"-o", "a.mov", "--codec", "h265"}, OutputKind::kMovProRes},
      // One --codec for each container.
      {{"-o", "a.mov", "--codec", "h264", "--codec", "hap-q"}, OutputKind::kMovHapQ},
      // The output's own codec wins over --codec.
      {{"-o", "a.mov:hap-q", "--codec", "hap"}, OutputKind::kMovHapQ},
      {{"-o", "a.mp4:H265"}, OutputKind::kMp4H265},
      {{"-o", "a.webm:vp9"}, OutputKind::kWebmVp9},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    const ParseResult result = Parse(c.arguments, &options);
    // Every case starts with "-o", so arguments[1] is the output path and labels the failure.
    ASSERT_EQ(result.status, ParseStatus::kRun) << c.arguments[1] << ": " << result.text;
    ASSERT_EQ(options.outputs.size(), 1u);
    EXPECT_EQ(options.outputs[0].kind, c.kind) << c.arguments[1];
  }
}

// --codec hap is the .mov default here, so a .mov output with no suffix gets HAP, while a suffix
// overrides it for that output only.
TEST(RenderCliOptionsTest, EachOutputHasItsOwnCodec) {
  RenderOptions options;
  const ParseResult result = Parse({"-o", "a.mov", "--codec", "hap", "-o", "b.mov:prores-4444xq",
                                    "-o", "take:2.mov", "-o", "c.mp4:h265", "-o", "d.mp4"},
                                   &options);
  ASSERT_EQ(result.status, ParseStatus::kRun) << result.text;
  ASSERT_EQ(options.outputs.size(), 5u);
  const struct {
    const char* path;
    OutputKind kind;
  } expected[] = {{"a.mov", OutputKind::kMovHap},
                  {"b.mov", OutputKind::kMovProResXq},
                  {"take:2.mov", OutputKind::kMovHap},  // a colon before no codec is the path's
                  {"c.mp4", OutputKind::kMp4H265},
                  {"d.mp4", OutputKind::kMp4}};
  // The assertion above fixed the count at five, so expected[i] stays in bounds.
  for (std::size_t i = 0; i < options.outputs.size(); ++i) {
    EXPECT_EQ(options.outputs[i].path, expected[i].path);
    EXPECT_EQ(options.outputs[i].kind, expected[i].kind) << expected[i].path;
  }
  // Every codec given fits its container, so there is nothing to warn about.
  EXPECT_TRUE(result.warnings.empty());
}

// What --save-preset keeps: the default codecs chosen, and for a container
// without one the codec its first output names; what it cannot keep is said.
TEST(RenderCliOptionsTest, CodecChoicesGoIntoTheSavedRenderSettings) {
  // Not const, because the same result and options are reused for a second parse below.
  RenderOptions options;
  ParseResult result =
      Parse({"-o", "a.mov:hap-alpha", "-o", "b.mov:hap-q", "-o", "c.webm", "-o", "d.mp4:h265",
             "--codec", "vp9", "--crf", "30", "--speed", "Fast", "--save-preset", "p.json"},
            &options);
  ASSERT_EQ(result.status, ParseStatus::kRun) << result.text;
  // The --codec default comes first (vp9 for .webm); then .mov and .mp4, which have no --codec,
  // take the codec their first output names, hap-alpha from a.mov and h265 from d.mp4.
  EXPECT_EQ(options.chosen.codecs, (std::vector<std::string>{"vp9", "hap-alpha", "h265"}));
  EXPECT_EQ(options.chosen.crf, 30);
  // "Fast" is lowercased both in the saved settings and in the options used for this run.
  EXPECT_EQ(options.chosen.speed, "fast");
  EXPECT_EQ(options.crf, 30);
  EXPECT_EQ(options.speed, "fast");
  ASSERT_EQ(result.warnings.size(), 1u);
  // A preset holds one codec per container, so b.mov's hap-q cannot be saved beside a.mov's
  // hap-alpha; the warning's exact text is checked.
  EXPECT_EQ(result.warnings[0], "p.json keeps hap-alpha for .mov outputs, not b.mov's hap-q");

  // --crf and --speed on outputs that do not take them: said, not fatal.
  result = Parse({"-o", "a.mov", "--crf", "20", "--speed", "slow"}, &options);
  // A ProRes .mov takes neither a quality nor a speed setting, so there is one warning for each,
  // --crf first and then --speed.
  ASSERT_EQ(result.status, ParseStatus::kRun) << result.text;
  ASSERT_EQ(result.warnings.size(), 2u);
  EXPECT_NE(result.warnings[0].find("--crf applies to"), std::string::npos);
  EXPECT_NE(result.warnings[1].find("--speed applies to"), std::string::npos);
}

// Only an output is given; everything left unset is decided later from the input.
TEST(RenderCliOptionsTest, DefaultsLeaveTheInputToDecide) {
  RenderOptions options;
  ASSERT_EQ(Parse({"-o", "demo.mov"}, &options).status, ParseStatus::kRun);
  EXPECT_TRUE(options.input.empty());
  EXPECT_FALSE(options.size);
  EXPECT_FALSE(options.fps);
  // Neither a frame count nor a duration is set, so the length is not fixed by the command line.
  EXPECT_FALSE(options.frames);
  EXPECT_FALSE(options.duration);
  // The tempo is the only timing value with a fixed default, 120.
  EXPECT_DOUBLE_EQ(options.bpm, 120.0);
  EXPECT_FALSE(options.premultiplied);
  EXPECT_EQ(options.background, (Rgb{0, 0, 0}));
}

// Each bad command line must yield kError, and its text must contain the given message; a
// substring match lets a case check only the start of a longer message, such as the list of known
// codecs.
TEST(RenderCliOptionsTest, RejectsBadCommandLinesWithAMessageNamingTheProblem) {
  struct Case {
    std::vector<const char*> arguments;
    const char* message;
  } cases[] = {
      {{"-o", "a.avi"}, "unsupported output 'a.avi'"},
      {{"-o", "a_%d.jpg"}, "frame sequences are written as .png"},
      {{"-o", "a_%s.png"}, "bad frame pattern"},
      {{"-o", "a_%d_%d.png"}, "more than one frame number"},
      {{"--size", "640"}, "bad --size '640'"},
      {{"-o", "a.mov", "--size", "0x10"}, "bad --size '0x10'"},
      {{"-o", "a.mov", "--fps", "0"}, "bad --fps '0'"},
      {{"-o", "a.mov", "--fps", "30/0"}, "bad --fps '30/0'"},
      {{"-o", "a.mov", "--frames", "0"}, "bad --frames 0"},
      {{"-o", "a.mov", "--frames", "3", "--duration", "2"}, "excludes"},
      {{"-o", "a.mov", "--duration", "-1"}, "bad --duration"},
      {{"-o", "a.mov", "--bpm", "0"}, "bad --bpm"},
      {{"-o", "a.mov", "--codec", "mpeg2"}, "bad --codec 'mpeg2'"},
      {{"-o", "a.mov:h264"}, "'a.mov': H.264 is written in .mp4 files, not .mov"},
      {{"-o", "a.webm:hap"}, "'a.webm': HAP is written in .mov files, not .webm"},
      {{"-o", "a.mov:hapq"}, "unknown codec 'hapq' in 'a.mov:hapq': use prores, prores-4444"},
      {{"-o", "a.png:hap"}, "'a.png:hap': .png outputs take no codec"},
      {{"-o", "a_%02d.png:vp9"}, "'a_%02d.png:vp9': .png outputs take no codec"},
      {{"-o", "a.mp4", "--crf", "64"}, "bad --crf 64"},
      {{"-o", "a.mp4", "--crf", "52"}, "bad --crf 52: H.264 and H.265 take 0 to 51"},
      {{"-o", "a.mp4", "--speed", "quick"}, "bad --speed 'quick'"},
      {{"-o", "a.mov", "--background", "#12345"}, "bad --background '#12345'"},
      {{"-o", "a.mov", "--set", "Strips"}, "bad --set 'Strips': use NAME=VALUE"},
      {{"-o", "a.mov", "--set", "=4"}, "bad --set '=4'"},
      {{"-o", "a.mov", "--contact-sheet", "s.jpg"}, "unsupported contact sheet"},
      {{"-o", "a.png", "--contact-sheet", "a.png"},
       "the contact sheet and an output are the same file"},
      {{"-o", "a.mov", "-o", "a.mov"}, "'a.mov' is given as an output twice"},
      {{"-o", "s.mov", "-o", "./s.mov"},
       "'s.mov' and './s.mov' are one file: give each output a file of its own"},
      {{"-o", "f_%04d.png", "-o", "./f_%04d.png"}, "'f_%04d.png' and './f_%04d.png' are one file"},
      {{"-o", "a.png", "--contact-sheet", "./a.png"},
       "the contact sheet and an output are the same file"},
      // One default codec per container, as a preset keeps them.
      {{"-o", "a.mp4", "--codec", "h265", "--codec", "h264"},
       "--codec h265 and --codec h264 are both for .mp4 outputs: give one per container"},
      {{"-o", "a.mov", "--codec", "prores", "--codec", "hap", "--codec", "vp9"},
       "--codec prores and --codec hap are both for .mov outputs"},
      {{"-o", "a.mov", "--codec", "prores", "--codec", "prores"},
       "--codec prores and --codec prores are both for .mov outputs"},
      {{"-o", "a.mov", "-o", "a.avi"}, "unsupported output 'a.avi'"},
      {{"--frames", "3"}, "no output"},
      {{"-o", "a.mov", "--sharpen"}, "--sharpen"},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    const ParseResult result = Parse(c.arguments, &options);
    // The expected message labels the failure, so a case that wrongly parses is easy to find.
    EXPECT_EQ(result.status, ParseStatus::kError) << c.message;
    EXPECT_NE(result.text.find(c.message), std::string::npos)
        << "'" << result.text << "' lacks '" << c.message << "'";
  }
}

// --list-params is accepted with no -o, unlike a render, which fails with "no output".
TEST(RenderCliOptionsTest, ListingParametersNeedsNoOutputAndHelpExitsCleanly) {
  RenderOptions options;
  EXPECT_EQ(Parse({"--list-params"}, &options).status, ParseStatus::kRun);
  EXPECT_TRUE(options.listParams);
  // --help returns kExit rather than kRun, and its usage text is checked to mention
  // --contact-sheet.
  const ParseResult help = Parse({"--help"}, &options);
  EXPECT_EQ(help.status, ParseStatus::kExit);
  EXPECT_NE(help.text.find("--contact-sheet"), std::string::npos);
}

// Single-valued options such as --size keep the last value given, while --set and -o add to their
// lists.
TEST(RenderCliOptionsTest, ARepeatedOptionOverridesWhileSetAndOutputAccumulate) {
  RenderOptions options;
  ASSERT_EQ(Parse({"-o", "a.mov", "--size", "64x64", "--size", "320x180", "--set", "Tear=1",
                   "--set", "Strips=4", "-o", "a.mp4", "--codec", "hap", "--codec", "h265"},
                  &options)
                .status,
            ParseStatus::kRun);
  // The second --size, 320x180, replaces 64x64.
  EXPECT_EQ(options.size->width, 320);
  EXPECT_EQ(options.assignments, (std::vector<std::string>{"Tear=1", "Strips=4"}));
  ASSERT_EQ(options.outputs.size(), 2u);
  EXPECT_EQ(options.outputs[0].kind, OutputKind::kMovHap);  // --codec applies wherever it stands
  // The later --codec h265 is for .mp4, so it sits beside hap for .mov without conflict.
  EXPECT_EQ(options.outputs[1].kind, OutputKind::kMp4H265);
}

TEST(RenderCliOptionsTest, FrameRatesBecomeExactFractions) {
  struct Case {
    const char* text;
    int numerator, denominator;
  } cases[] = {{"25", 25, 1},           {"29.97", 30000, 1001}, {"59.94", 60000, 1001},
               {"23.976", 24000, 1001}, {"12.5", 12500, 1000},  {"30000/1001", 30000, 1001}};
  for (const Case& c : cases) {
    FrameRate rate;
    ASSERT_TRUE(ParseFrameRate(c.text, &rate)) << c.text;
    EXPECT_EQ(rate.numerator, c.numerator) << c.text;
    EXPECT_EQ(rate.denominator, c.denominator) << c.text;
  }
  FrameRate rate;
  // Malformed text, negatives, half-written fractions and out-of-range values such as 2000 and 1e9
  // must all be refused.
  for (const char* bad : {"", "fast", "-5", "1e9", "3/", "/2", "2000"})
    EXPECT_FALSE(ParseFrameRate(bad, &rate)) << bad;
}

// Hex is accepted with or without '#' and in either case, names match regardless of case, and
// unknown names or the wrong number of digits are refused.
TEST(RenderCliOptionsTest, ColoursByHexOrName) {
  Rgb colour;
  ASSERT_TRUE(ParseColour("#FF8000", &colour));
  EXPECT_EQ(colour, (Rgb{255, 128, 0}));
  ASSERT_TRUE(ParseColour("00ff7f", &colour));
  EXPECT_EQ(colour, (Rgb{0, 255, 127}));
  ASSERT_TRUE(ParseColour("White", &colour));
  EXPECT_EQ(colour, (Rgb{255, 255, 255}));
  for (const char* bad : {"", "#GG0000", "#1234567", "chartreuse"})
    EXPECT_FALSE(ParseColour(bad, &colour)) << bad;
}

TEST(RenderCliOptionsTest, EncodersGetTheFrameSizePaddedToWhatTheyTake) {
  // HAP works in 4x4 blocks, 4:2:0 H.264 in 2x2; the rest take any size.
  struct Case {
    OutputKind kind;
    int width, height, encodedWidth, encodedHeight;
  } cases[] = {
      {OutputKind::kMovHap, 1920, 1080, 1920, 1080},
      {OutputKind::kMovHap, 1922, 1081, 1924, 1084},
      {OutputKind::kMp4, 161, 90, 162, 90},
      {OutputKind::kMp4, 160, 91, 160, 92},
      {OutputKind::kMp4, 1, 1, 2, 2},
      {OutputKind::kMovProRes, 161, 91, 161, 91},
      {OutputKind::kGif, 161, 91, 161, 91},
      {OutputKind::kPngStill, 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    int width = 0, height = 0;
    // EncodedSize writes through the pointers; HAP rounds each side up to a multiple of 4
    // (1922x1081 becomes 1924x1084) and 4:2:0 MP4 rounds up to even (1x1 becomes 2x2).
    EncodedSize(c.kind, c.width, c.height, &width, &height);
    // OutputKindName labels the failure with the kind, since the table holds several cases per
    // kind.
    EXPECT_EQ(width, c.encodedWidth) << OutputKindName(c.kind) << " " << c.width;
    EXPECT_EQ(height, c.encodedHeight) << OutputKindName(c.kind) << " " << c.height;
  }
}

}  // namespace
}  // namespace kiv::render
