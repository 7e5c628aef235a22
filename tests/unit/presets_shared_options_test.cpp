// The options kiv-render and kiv-preview share, declared on a parser of a made-up tool:
// help that names the tool's own listing and plug-in, the parser's answers, presets
// read in command-line order under the command line's own size and rate, and --set's form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/presets/shared_options.h"

namespace kiv::presets {
namespace {

// Builds a parser the way the real tools do: SetUpParser first, then the shared preset, plug-in
// and frame options. Each Tool starts with a fresh CLI::App.
struct Tool {
  CLI::App app{"A made-up tool.", "kiv-made-up"};
  // The four strings are the looks-listing command, and the help for --set, --size and --fps; the
  // help test finds each one in the output as written.
  SharedOptions shared{{"kiv-made-up --looks", "SET-HELP", "SIZE-HELP", "FPS-HELP"}};
  std::vector<std::string> assignments;
  std::string plugin;

  Tool() {
    SetUpParser(app, "9.8");
    shared.DeclarePresets(app, &assignments);
    shared.DeclarePlugin(app, &plugin);
    shared.DeclareFrame(app);
  }
  ParseAnswer Run(std::vector<const char*> arguments, std::string* text) {
    // Puts the program name first, as in a real main's argv.
    arguments.insert(arguments.begin(), "kiv-made-up");
    return Parse(app, static_cast<int>(arguments.size()), arguments.data(), text);
  }
};

TEST(PresetsSharedOptions, HelpNamesTheToolsOwnListingAndPlugin) {
  Tool tool;
  std::string text;
  ASSERT_EQ(tool.Run({"--help"}, &text), ParseAnswer::kHelp);
  for (const char* expected :
       {"Start from a named look (kiv-made-up --looks)", "Kiv_Sorvaneth.so beside kiv-made-up",
        "SET-HELP", "SIZE-HELP", "FPS-HELP", "NAME=VALUE", "FILE.json", "WxH", "RATE"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
}

TEST(PresetsSharedOptions, ParserAnswers) {
  std::string text;
  EXPECT_EQ(Tool().Run({"--version"}, &text), ParseAnswer::kVersion);
  EXPECT_EQ(text, "kiv-made-up 9.8\n");
  EXPECT_EQ(Tool().Run({"--nonesuch"}, &text), ParseAnswer::kError);
  // On a parse error the text gets the parser's message with " (see --help)" added.
  EXPECT_EQ(text, "The following argument was not expected: --nonesuch (see --help)");
  Tool tool;
  ASSERT_EQ(
      tool.Run({"--plugin", "a.so", "--plugin", "b.so", "--set", "A=1", "--set", "B=2"}, &text),
      ParseAnswer::kRun);
  // --plugin given twice keeps the last value, while --set gathers every value in command-line
  // order.
  EXPECT_EQ(tool.plugin, "b.so");
  EXPECT_EQ(tool.assignments, (std::vector<std::string>{"A=1", "B=2"}));
}

TEST(PresetsSharedOptions, PresetsInOrderThenTheCommandLinesSizeAndRate) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("kiv_shared_options_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto write = [&folder](const char* name, const char* text) {
    std::ofstream(folder / name) << text;
    return (folder / name).string();
  };
  const std::string first =
      write("first.json", R"({"render": {"size": "320x180", "fps": "25", "bpm": 90}})");
  const std::string second = write("second.json", R"({"render": {"bpm": 140}})");

  Tool tool;
  std::string text;
  // --fps comes between the two presets but still wins over the first preset's 25. The second
  // preset's bpm 140 replaces the first's 90, and the size 320x180 comes from the first preset.
  ASSERT_EQ(tool.Run({"--preset", first.c_str(), "--fps", "50", "--preset", second.c_str()}, &text),
            ParseAnswer::kRun)
      << text;
  RenderSettings chosen;
  std::vector<Preset> presets;
  std::string error;
  ASSERT_TRUE(tool.shared.ReadPresetsAndFrame(tool.app, &chosen, &presets, &error)) << error;
  EXPECT_EQ(presets.size(), 2u);
  ASSERT_TRUE(chosen.size && chosen.fps && chosen.bpm);
  EXPECT_EQ(chosen.size->width, 320);
  EXPECT_EQ(chosen.fps->numerator, 50);
  EXPECT_EQ(*chosen.bpm, 140.0);

  Tool bad;
  // --size is not checked during parsing, so Run still returns kRun; the error comes from
  // ReadPresetsAndFrame.
  ASSERT_EQ(bad.Run({"--preset", first.c_str(), "--size", "0x9"}, &text), ParseAnswer::kRun);
  EXPECT_FALSE(bad.shared.ReadPresetsAndFrame(bad.app, &chosen, &presets, &error));
  // Both sides must be between 1 and 16384, so a width of 0 is refused even with a preset's size
  // present.
  EXPECT_EQ(error, "bad --size '0x9': use WIDTHxHEIGHT, such as 1280x720, each 1 to 16384");
  std::filesystem::remove_all(folder);
}

TEST(PresetsSharedOptions, EveryAssignmentReadsNameEqualsValue) {
  std::string error;
  // Only the first '=' splits the text: "B=" has an empty value and "C = x=y" keeps "x=y", and
  // both pass.
  EXPECT_TRUE(SharedOptions::CheckAssignments({"A=1", "B=", "C = x=y"}, &error)) << error;
  for (const char* bad : {"A", "=1", ""}) {
    // A missing '=', an empty name and an empty string each fail, and the error names the bad
    // assignment rather than the good "A=1" before it.
    EXPECT_FALSE(SharedOptions::CheckAssignments({"A=1", bad}, &error)) << bad;
    EXPECT_EQ(error, std::string("bad --set '") + bad + "': use NAME=VALUE");
  }
}

}  // namespace
}  // namespace kiv::presets
