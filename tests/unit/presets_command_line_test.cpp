/*
 * Checks that the arguments built for kiv-render from a preset's values, render settings and keys
 * come back through kiv-render's own parsing as the same render. RenderArguments writes the
 * argument list. ReadBack hands it to ParseCommandLine and then PlanParameters, so each test
 * compares what went in with the options and planned values that come out. ShellCommand, tested
 * last, joins arguments into one line for a shell, quoting only where needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/preset_test_table.h"
#include "tools/presets/command_line.h"
#include "tools/render/cli_options.h"
#include "tools/render/parameter_plan.h"

namespace kiv::presets {
namespace {

ParameterTable Table() { return test::PresetTestTable(); }

// kiv-render's reading of the arguments: its options and the parameters it plans.
void ReadBack(std::vector<std::string> arguments, const ParameterTable& table,
              render::RenderOptions* options, render::ParameterPlan* plan) {
  // A program name for argv[0] and an output path go first, so the parser is given a whole
  // kiv-render command line.
  arguments.insert(arguments.begin(), {"kiv-render", "-o", "out.mov"});
  std::vector<const char*> argv;
  // The pointers are taken after the insert, which could move the strings, and stay valid while
  // arguments is left unchanged.
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  const render::ParseResult parsed =
      render::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
  // An ASSERT in a void helper only returns from the helper; callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE so the test stops too.
  ASSERT_EQ(parsed.status, render::ParseStatus::kRun) << parsed.text;
  render::Failure failure;
  ASSERT_TRUE(render::PlanParameters(*options, table, plan, &failure)) << failure.message;
}

// The arguments, given to kiv-render, render with the same values and settings.
TEST(PresetsCommandLineTest, KivRenderReadsTheArgumentsBackAsTheSameRender) {
  const ParameterTable table = Table();
  const std::vector<float> values = {6.0f, 0.6f, 2.0f};
  RenderSettings render;
  render.size = FrameSize{1280, 720};
  render.fps = FrameRate{30000, 1001};
  render.bpm = 128.0;
  render.background = Colour{255, 255, 255};
  render.start = 1.25;
  render.duration = 8.0;
  render.loop = 0.5;
  std::vector<std::string> arguments = RenderArguments(table, values, render);
  // Only what differs from the plug-in's defaults.
  EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "--set"), 2);

  render::RenderOptions options;
  render::ParameterPlan plan;
  ASSERT_NO_FATAL_FAILURE(ReadBack(arguments, table, &options, &plan));
  EXPECT_EQ(plan.values, values);
  EXPECT_EQ(options.size->width, 1280);
  EXPECT_EQ(options.fps->numerator, 30000);
  EXPECT_EQ(options.fps->denominator, 1001);
  EXPECT_EQ(options.bpm, 128.0);
  EXPECT_EQ(options.background, (Colour{255, 255, 255}));
  EXPECT_EQ(options.start, 1.25);
  EXPECT_EQ(options.duration, 8.0);
  EXPECT_EQ(options.loop, 0.5);
}

// Keys go as --key, in place of the moving parameter's --set, and kiv-render plays
// them as given.
TEST(PresetsCommandLineTest, KeysGoAsKeyInsteadOfSet) {
  const ParameterTable table = Table();
  ParameterKeys keys;
  std::string error;
  ASSERT_TRUE(ParseKeyAssignment("strips=0:2, 4b:8:hold, 9:6", &keys, &error)) << error;
  // With keys on Strips, its value 2 goes out by no --set. The third value, 2, goes out as the
  // label Leaf Paper.
  std::vector<std::string> arguments =
      RenderArguments(table, {2.0f, 0.6f, 2.0f}, RenderSettings{}, {keys});
  EXPECT_EQ(arguments, (std::vector<std::string>{"--set", "Material=Leaf Paper", "--key",
                                                 "Strips=0:2, 4b:8:hold, 9:6"}));
  render::RenderOptions options;
  render::ParameterPlan plan;
  ASSERT_NO_FATAL_FAILURE(ReadBack(arguments, table, &options, &plan));
  ASSERT_EQ(plan.tracks.size(), 1u);
  EXPECT_EQ(ValueAt(plan.tracks[0], 1.0), 5.0f);  // half way from 2 to 8 at 2 s
}

TEST(PresetsCommandLineTest, ShellCommandQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(ShellCommand({"--set", "Strips=6", "--size", "1280x720"}),
            "--set Strips=6 --size 1280x720");
  EXPECT_EQ(ShellCommand({"--set", "Material=Leaf Paper"}), "--set 'Material=Leaf Paper'");
  EXPECT_EQ(ShellCommand({"--background", "#FFFFFF"}), "--background '#FFFFFF'");
  // A single quote cannot stand inside single quotes, so it closes the quoting, adds an escaped
  // quote and reopens: it's becomes 'it'\''s'.
  EXPECT_EQ(ShellCommand({"it's"}), "'it'\\''s'");
  EXPECT_EQ(ShellCommand({""}), "''");
}

}  // namespace
}  // namespace kiv::presets
