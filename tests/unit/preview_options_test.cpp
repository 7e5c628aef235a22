// kiv-preview's command line.
#include "tools/preview/preview_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kiv::preview {
namespace {

// Prepends the program name and passes pointers into the strings in arguments; they stay valid
// because arguments lives until ParseCommandLine returns.
ParseResult Parse(std::vector<std::string> arguments, PreviewOptions* options) {
  arguments.insert(arguments.begin(), "kiv-preview");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
}

TEST(PreviewOptionsTest, AScreenshotIsOneFrameOnTheRenderersClockUnlessToldMore) {
  PreviewOptions options;
  // --screenshot on its own means one frame, drawn frame by frame.
  ASSERT_EQ(Parse({"still.png", "--screenshot", "shot.png"}, &options).status, ParseStatus::kRun);
  EXPECT_EQ(options.frames, 1);
  EXPECT_EQ(options.clock, ClockMode::kFrameByFrame);
  // The .png check ignores case, and --frames sets the count of frames to draw before the
  // screenshot.
  ASSERT_EQ(Parse({"--screenshot", "shot.PNG", "--frames", "12"}, &options).status,
            ParseStatus::kRun);
  EXPECT_EQ(options.frames, 12);
  // The same options object is reused, and screenshot comes back empty, so each parse replaces the
  // earlier results.
  ASSERT_EQ(Parse({"--frames", "3"}, &options).status, ParseStatus::kRun);
  EXPECT_EQ(options.clock, ClockMode::kFrameByFrame);
  EXPECT_TRUE(options.screenshot.empty());
  ASSERT_EQ(Parse({}, &options).status, ParseStatus::kRun);
  EXPECT_FALSE(options.frames);
  // An unset clock means real time.
  EXPECT_FALSE(options.clock);  // real time, as a VJ host
}

TEST(PreviewOptionsTest, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--frames", "0"}, "bad --frames 0"},
      {{"--frames", "2", "--clock", "real"}, "--frames draws frame by frame"},
      {{"--screenshot", "shot.jpg"}, "screenshots are written as .png"},
      {{"--clock", "wall"}, "bad --clock 'wall'"},
      {{"--background", "teal"}, "bad --background 'teal'"},
      {{"--size", "640"}, "bad --size '640'"},
      {{"--fps", "0"}, "bad --fps '0'"},
      {{"--bpm", "1001"}, "bad --bpm '1001'"},
      {{"--start", "-1"}, "bad --start '-1'"},
      {{"--set", "Strips"}, "bad --set 'Strips'"},
      {{"clip.mov", "--webcam"}, "not both"},
      {{"--look", "nonesuch"}, "nonesuch"},
      {{"--preset", "/nowhere/look.json"}, "cannot read preset '/nowhere/look.json'"},
  };
  for (const Case& c : cases) {
    PreviewOptions options;
    const ParseResult result = Parse(c.arguments, &options);
    EXPECT_EQ(result.status, ParseStatus::kError) << c.arguments[0];
    // find rather than a prefix match: the message may appear anywhere in the error text.
    EXPECT_NE(result.text.find(c.message), std::string::npos) << result.text;
  }
}

// The first preset gives bpm 100, fps 25 and size 320x180; the second replaces bpm with 90; the
// command line's --size 64x36 replaces the size. The fps of 25 comes through from the first
// preset.
TEST(PreviewOptionsTest, PresetsMergeInOrderAndTheCommandLineHasTheLastWord) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("kiv_preview_options_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string first = (folder / "first.json").string();
  const std::string second = (folder / "second.json").string();
  std::ofstream(first) << R"({"parameters": {"Strips": 3},
                             "render": {"bpm": 100, "fps": 25, "size": "320x180"}})";
  std::ofstream(second) << R"({"parameters": {"Strips": 5}, "render": {"bpm": 90}})";
  PreviewOptions options;
  ASSERT_EQ(Parse({"--preset", first, "--preset", second, "--size", "64x36"}, &options).status,
            ParseStatus::kRun);
  // The files are removed before the checks, so the presets must already have been read while
  // parsing, with each keeping its file path as its origin.
  std::filesystem::remove_all(folder);
  ASSERT_EQ(options.presets.size(), 2u);
  EXPECT_EQ(options.presets[0].origin, first);
  EXPECT_EQ(options.presets[1].origin, second);
  EXPECT_EQ(options.chosen.bpm, 90.0);
  ASSERT_TRUE(options.chosen.fps);
  EXPECT_EQ(options.chosen.fps->numerator, 25);
  ASSERT_TRUE(options.chosen.size);
  EXPECT_EQ(options.chosen.size->width, 64);
}

TEST(PreviewOptionsTest, TheBackgroundIsACheckerboardOrAColour) {
  PreviewOptions options;
  ASSERT_EQ(Parse({}, &options).status, ParseStatus::kRun);
  // With no --background the preview draws a checkerboard.
  EXPECT_TRUE(options.checkerboard);
  ASSERT_EQ(Parse({"--background", "#3060A0"}, &options).status, ParseStatus::kRun);
  EXPECT_FALSE(options.checkerboard);
  // A colour turns the checkerboard off and is stored in the chosen render settings.
  EXPECT_TRUE(options.chosen.background == (presets::Colour{0x30, 0x60, 0xA0}));
  // "Checker" in any case turns the checkerboard back on.
  ASSERT_EQ(Parse({"--background", "Checker"}, &options).status, ParseStatus::kRun);
  EXPECT_TRUE(options.checkerboard);
}

TEST(PreviewOptionsTest, TheWebcamIsTheFirstVideoDevice) {
  PreviewOptions options;
  ASSERT_EQ(Parse({"--webcam"}, &options).status, ParseStatus::kRun);
  EXPECT_EQ(options.input, "/dev/video0");
}

// Every key the window answers, as README lists them.
TEST(PreviewOptionsTest, TheHelpNamesEveryKeyOfTheWindow) {
  PreviewOptions options;
  const ParseResult help = Parse({"--help"}, &options);
  // --help returns kExit and gives the help in text rather than running.
  ASSERT_EQ(help.status, ParseStatus::kExit);
  for (const char* key :
       {"space play/pause", "left/right step a frame", "R record", "F fullscreen", "Esc quit"})
    EXPECT_NE(help.text.find(key), std::string::npos) << key << " is not in:\n" << help.text;
}

// The log is where FFmpeg's lines went: the help says where that is here.
TEST(PreviewOptionsTest, TheHelpNamesTheLogFile) {
  // XDG_STATE_HOME is saved, set and then restored before the check, so a failed check does not
  // leave it changed for later tests.
  const char* old = ::getenv("XDG_STATE_HOME");
  const std::string kept = old != nullptr ? old : "";
  ::setenv("XDG_STATE_HOME", "/srv/vj-state", 1);
  PreviewOptions options;
  const ParseResult help = Parse({"--help"}, &options);
  old != nullptr ? ::setenv("XDG_STATE_HOME", kept.c_str(), 1) : ::unsetenv("XDG_STATE_HOME");
  // The log path is the state folder followed by kiv/preview.log.
  EXPECT_NE(help.text.find("/srv/vj-state/kiv/preview.log"), std::string::npos) << help.text;
}

}  // namespace
}  // namespace kiv::preview
