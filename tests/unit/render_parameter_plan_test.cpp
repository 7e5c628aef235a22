/*
 * Checks how PlanParameters builds the values a render sends: each parameter starts at its table
 * default, then each preset in order, then every --set replaces it, and keys given by presets or
 * --key become tracks that later fixed values can cancel. plan.values holds what is rendered and
 * plan.saved what is kept; they differ only when a draft forces Render Scale down. Every preset,
 * --set or --key error ends in a Failure with ExitCode::kUsage, whose message starts with the
 * offending source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/presets/preset_json.h"
#include "tools/render/parameter_plan.h"

namespace kiv::render {
namespace {

// Render_Scale's labels put 50% at index 3, the value a draft is expected to force.
presets::ParameterTable Table() {
  presets::ParameterTable table(3);
  table[0] = {0, "Strips", "Strips", ffgl::kTypeStandard, 4.0f, 1.0f, 10.0f, {}, {}};
  table[1] = {1, "Tear", "Tear", ffgl::kTypeStandard, 0.5f, 0.0f, 1.0f, {}, {}};
  table[2] = {2,    "Render_Scale", "Render Scale", ffgl::kTypeOption,
              0.0f, 0.0f,           1.0f,           {"Auto", "Full", "75%", "50%"}, {}};
  return table;
}

// The origin is the file name that errors quote, with a line number, as in p.json:2.
presets::Preset PresetOf(const std::string& text, const std::string& origin) {
  presets::Preset preset;
  std::string error;
  EXPECT_TRUE(presets::ParsePreset(text, origin, &preset, &error)) << error;
  return preset;
}

// Strips goes 4 (default), 6 (a.json), 8 (b.json); Tear goes 0.5, 0.9, then 0.2 from --set;
// Render_Scale keeps its default 0.
TEST(RenderParameterPlanTest, DefaultsThenPresetsInOrderThenEverySet) {
  RenderOptions options;
  options.presets.push_back(PresetOf(R"({"parameters": {"Strips": 6, "Tear": 0.9}})", "a.json"));
  options.presets.push_back(PresetOf(R"({"parameters": {"Strips": 8}})", "b.json"));
  options.assignments = {"Tear=0.2"};
  ParameterPlan plan;
  Failure failure;
  ASSERT_TRUE(PlanParameters(options, Table(), &plan, &failure)) << failure.message;
  EXPECT_EQ(plan.values, (std::vector<float>{8.0f, 0.2f, 0.0f}));
  EXPECT_EQ(plan.saved, plan.values);
}

// The draft forces label 3, 50%, into values while saved keeps label 1, Full, from --set.
TEST(RenderParameterPlanTest, ADraftRendersAtHalfScaleButSavesTheRealValue) {
  RenderOptions options;
  options.draft = true;
  options.assignments = {"Render_Scale=Full"};
  ParameterPlan plan;
  Failure failure;
  ASSERT_TRUE(PlanParameters(options, Table(), &plan, &failure));
  EXPECT_EQ(plan.values[2], 3.0f);  // "50%"
  EXPECT_EQ(plan.saved[2], 1.0f);   // "Full"
}

TEST(RenderParameterPlanTest, PresetAndSetErrorsAreUsageErrors) {
  struct Case {
    std::string preset;
    std::vector<std::string> assignments;
    const char* message;
  } cases[] = {
      {"{\"parameters\": {\n\"Stripz\": 6}}", {}, "p.json:2: unknown parameter 'Stripz'"},
      {"{}", {"Tear=0x10"}, "bad value '0x10' for Tear"},
      {"{}", {"Render_Scale=25%"}, "unknown label '25%' for Render Scale"},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    options.presets.push_back(PresetOf(c.preset, "p.json"));
    options.assignments = c.assignments;
    ParameterPlan plan;
    Failure failure;
    EXPECT_FALSE(PlanParameters(options, Table(), &plan, &failure)) << c.message;
    EXPECT_EQ(failure.code, ExitCode::kUsage);
    EXPECT_EQ(failure.message.rfind(c.message, 0), 0u) << failure.message;
  }
}

// Parses NAME=KEYS text with presets::ParseKeyAssignment, as --key would.
presets::ParameterKeys KeysOf(const std::string& assignment) {
  presets::ParameterKeys keys;
  std::string error;
  EXPECT_TRUE(presets::ParseKeyAssignment(assignment, &keys, &error)) << error;
  return keys;
}

// Keys follow the order values do: a later preset's value stops an earlier
// preset's keys, --set stops a preset's keys, --key moves what a preset fixed.
TEST(RenderParameterPlanTest, KeysAndValuesReplaceEachOtherInOrder) {
  // Strips keeps a.json's keys 0:2 and 1:4, so halfway at 0.5 s it is 3. Tear's keys from a.json
  // are dropped by b.json's 0.3, then --key gives new keys from 1 at 0 s to 0 at 2 s, which pass
  // 0.5 at 1 s. The --set of Render_Scale removes its track, leaving two.
  RenderOptions options;
  options.presets.push_back(
      PresetOf(R"({"keys": {"Strips": "0:2, 1:4", "Tear": "0:0, 1:1", "Render_Scale": "0:Full"}})",
               "a.json"));
  options.presets.push_back(PresetOf(R"({"parameters": {"Tear": 0.3}})", "b.json"));
  options.assignments = {"Render_Scale=Auto"};
  options.keys = {KeysOf("Tear=0:1:smooth, 2:0")};
  ParameterPlan plan;
  Failure failure;
  ASSERT_TRUE(PlanParameters(options, Table(), &plan, &failure)) << failure.message;
  ASSERT_EQ(plan.tracks.size(), 2u);
  EXPECT_EQ(plan.tracks[0].index, 0u);  // Strips, from a.json
  EXPECT_EQ(presets::ValueAt(plan.tracks[0], 0.5), 3.0f);
  EXPECT_EQ(plan.tracks[1].index, 1u);  // Tear, from --key
  EXPECT_EQ(presets::ValueAt(plan.tracks[1], 1.0), 0.5f);
  ASSERT_EQ(plan.keys.size(), 2u);
  // The key list is kept as given and formats back to the same text.
  EXPECT_EQ(presets::FormatKeyList(plan.keys[1].keys), "0:1:smooth, 2:0");
  EXPECT_EQ(plan.values[2], 0.0f);  // --set Render_Scale=Auto, not the keys
}

// Unlike a preset, whose value a later --set replaces, --set and --key for one parameter on the
// command line are refused together.
TEST(RenderParameterPlanTest, KeyErrorsAreUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> assignments;
    std::string keys;
    const char* message;
  } cases[] = {
      {"unknown parameter", {}, "Stripz=0:1", "bad --key for 'Stripz': unknown parameter 'Stripz'"},
      {"out of range",
       {},
       "Tear=0:0, 1:2",
       "bad --key for 'Tear': key at 1 s: Tear = 2 is outside"},
      {"both --set and --key",
       {"Tear=0.2"},
       "Tear=0:0, 1:1",
       "Tear is given both by --set and by --key"},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    options.assignments = c.assignments;
    options.keys = {KeysOf(c.keys)};
    ParameterPlan plan;
    Failure failure;
    EXPECT_FALSE(PlanParameters(options, Table(), &plan, &failure)) << c.name;
    EXPECT_EQ(failure.code, ExitCode::kUsage) << c.name;
    EXPECT_EQ(failure.message.rfind(c.message, 0), 0u) << c.name << ": " << failure.message;
  }
}

// One level of the command line, or one preset, that gives a parameter twice
// contradicts itself, under whichever of its names.
TEST(RenderParameterPlanTest, AParameterGivenTwiceOnOneLevelIsRefused) {
  // Names are matched without regard to case or to a space against an underscore, so Render_Scale
  // and render scale are one parameter. The message quotes both assignments, or for a preset both
  // line numbers.
  struct Case {
    const char* name;
    std::string preset;
    std::vector<std::string> assignments;
    std::vector<std::string> keys;
    const char* message;
  } cases[] = {
      {"--set twice",
       "{}",
       {"Tear=0.2", "Tear=0.3"},
       {},
       "bad --set 'Tear=0.3': Tear is already set by --set 'Tear=0.2'; keep one"},
      {"--set under two names",
       "{}",
       {"Render_Scale=Full", "render scale=Auto"},
       {},
       "bad --set 'render scale=Auto': Render Scale is already set by --set 'Render_Scale=Full'"},
      {"--key twice",
       "{}",
       {},
       {"Tear=0:0, 1:1", "tear=2:1, 3:0"},
       "bad --key 'tear=2:1, 3:0': Tear already has keys from --key 'Tear=0:0, 1:1'; give all "
       "of its keys in one --key"},
      {"keys twice in a preset",
       "{\"keys\": {\"Render_Scale\": \"0:Full\",\n\"Render Scale\": \"1:Auto\"}}",
       {},
       {},
       "p.json:2: Render Scale already has keys on line 1"},
  };
  for (const Case& c : cases) {
    RenderOptions options;
    options.presets.push_back(PresetOf(c.preset, "p.json"));
    options.assignments = c.assignments;
    for (const std::string& keys : c.keys) options.keys.push_back(KeysOf(keys));
    ParameterPlan plan;
    Failure failure;
    EXPECT_FALSE(PlanParameters(options, Table(), &plan, &failure)) << c.name;
    EXPECT_EQ(failure.code, ExitCode::kUsage) << c.name;
    EXPECT_EQ(failure.message.rfind(c.message, 0), 0u) << c.name << ": " << failure.message;
  }
}

}  // namespace
}  // namespace kiv::render
