/*
 * Tests reading, resolving and writing presets. ParsePreset turns JSON text into a Preset and a
 * set of render settings, recording the line of each parameter; it refuses bad JSON, unknown keys
 * and bad render values. ResolvePreset then matches each parameter against a ParameterTable and
 * turns it into a table index and a float. Out-of-range values are kept with warnings instead of
 * being refused. FormatPreset writes a table's values and render settings back as text that parses
 * and resolves to the same floats.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/presets/preset_json.h"

namespace kiv::presets {
namespace {

// A four-parameter table used by every test here. Fields two and three are the name and display
// name, both of which resolve. Strips has the range 1 to 10, as its warning shows, and Material is
// an option whose labels resolve to their indices 0 to 2.
ParameterTable Table() {
  ParameterTable table(4);
  table[0] = {0, "Strips", "Strips", ffgl::kTypeStandard, 4.0f, 1.0f, 10.0f, {}, {}};
  table[1] = {1, "Motion_Sens", "Motion Sens", ffgl::kTypeStandard, 0.6f, 0.0f, 1.0f, {}, {}};
  table[2] = {2,    "Material", "Material", ffgl::kTypeOption,
              0.0f, 0.0f,       1.0f,       {"None", "Auto", "Leaf Paper"}, {}};
  table[3] = {3, "Tear", "Tear", ffgl::kTypeStandard, 0.5f, 0.0f, 1.0f, {}, {}};
  return table;
}

// Covers most render keys in one preset; "frames" is left out because it and "duration" cannot be
// given together.
TEST(PresetsPresetJsonTest, ReadsParametersInFileOrderAndRenderSettings) {
  const std::string text = R"({
  "description": "grey paper",
  "parameters": {"Tear": 0.8, "Material": "leaf paper", "Motion Sens": "0.25", "Strips": 6},
  "render": {"size": "1280x720", "fps": "29.97", "bpm": 128, "background": "#102030",
             "codec": "HAP-Q", "crf": 20, "speed": "Slow", "premultiplied": true, "start": 1.5, "duration": 4, "loop": 0.5}
})";
  Preset preset;
  std::string error;
  ASSERT_TRUE(ParsePreset(text, "p.json", &preset, &error)) << error;
  EXPECT_EQ(preset.description, "grey paper");
  ASSERT_EQ(preset.parameters.size(), 4u);
  EXPECT_EQ(preset.parameters[0].name, "Tear");
  EXPECT_EQ(preset.parameters[3].name, "Strips");
  EXPECT_EQ(preset.parameters[0].line, 3);

  std::vector<ResolvedParameter> values;
  std::vector<std::string> warnings;
  // Each entry is matched by name or display name and keeps its file order: Tear resolves to index
  // 3, Material to 2, Motion Sens to 1 and Strips to 0.
  ASSERT_TRUE(ResolvePreset(preset, Table(), &values, &warnings, &error)) << error;
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].index, 3u);
  EXPECT_FLOAT_EQ(values[0].value, 0.8f);
  EXPECT_EQ(values[1].index, 2u);
  EXPECT_FLOAT_EQ(values[1].value, 2.0f);  // the label, ignoring case
  EXPECT_EQ(values[2].index, 1u);          // by its display name, the value as text
  EXPECT_FLOAT_EQ(values[2].value, 0.25f);
  EXPECT_FLOAT_EQ(values[3].value, 6.0f);

  const RenderSettings& render = preset.render;
  ASSERT_TRUE(render.size && render.fps && render.bpm && render.background);
  EXPECT_EQ(render.size->width, 1280);
  EXPECT_EQ(render.size->height, 720);
  // The text "29.97" is read as the exact NTSC fraction 30000/1001 (about 29.97003), not as a
  // decimal.
  EXPECT_EQ(render.fps->numerator, 30000);
  EXPECT_EQ(render.fps->denominator, 1001);
  EXPECT_DOUBLE_EQ(*render.bpm, 128.0);
  EXPECT_EQ(*render.background, (Colour{0x10, 0x20, 0x30}));
  // A single codec string becomes a one-element list, lower-cased like "speed" below.
  EXPECT_EQ(render.codecs, std::vector<std::string>{"hap-q"});
  EXPECT_EQ(render.crf, 20);
  EXPECT_EQ(render.speed, "slow");
  EXPECT_EQ(render.premultiplied, true);
  EXPECT_DOUBLE_EQ(*render.start, 1.5);
  EXPECT_DOUBLE_EQ(*render.duration, 4.0);
  EXPECT_DOUBLE_EQ(*render.loop, 0.5);
  EXPECT_FALSE(render.frames);
}

// Each refusal names the file, the line (counted here by hand) and the reason.
TEST(PresetsPresetJsonTest, RefusesBadPresetsNamingTheLine) {
  // Each message is a prefix of the error, so an error may go on after it, for example with the
  // list of keys a preset holds.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{\n  \"parameters\": {\n    \"Strips\": 6\n    \"Tear\": 1\n  }\n}",
       "p.json:4: bad JSON: syntax error while parsing object"},
      {"", "p.json:1: bad JSON: syntax error while parsing value - unexpected end of input"},
      {"{\"parameters\": {\"Strips\": 6},\n\n \"paramters\": {}}",
       "p.json:3: unknown key 'paramters'; a preset holds"},
      {"[1, 2]", "p.json:1: a preset is a JSON object"},
      {"{\n\"parameters\": [6]}", "p.json:2: \"parameters\" must be an object"},
      {"{\"parameters\": {\n\"Strips\": true}}", "p.json:2: bad value true for 'Strips'"},
      {"{\"parameters\": {\n\"Strips\": null}}", "p.json:2: bad value null for 'Strips'"},
      {"{\"parameters\": {\"Strips\": 6,\n\"Strips\": 7}}", "p.json:2: 'Strips' is given twice"},
      {"{\"render\": {\n\n\"size\": \"1280by720\"}}", "p.json:3: bad \"size\" \"1280by720\""},
      {"{\"render\": {\"size\": 1280}}", "p.json:1: bad \"size\" 1280"},
      {"{\"render\": {\n\"fps\": \"0x1E\"}}", "p.json:2: bad \"fps\" \"0x1E\""},
      {"{\"render\": {\"fps\": 0}}", "p.json:1: bad \"fps\" 0"},
      {"{\"render\": {\"bpm\": 1001}}", "p.json:1: bad \"bpm\" 1001"},
      {"{\"render\": {\"bpm\": \"120\"}}", "p.json:1: bad \"bpm\" \"120\""},
      {"{\"render\": {\"background\": \"#12345\"}}", "p.json:1: bad \"background\" \"#12345\""},
      {"{\"render\": {\"codec\": \"mpeg2\"}}", "p.json:1: bad \"codec\" \"mpeg2\""},
      {"{\"render\": {\"codec\": []}}", "p.json:1: bad \"codec\" []"},
      {"{\"render\": {\"codec\": [\"h264\", 3]}}", "p.json:1: bad \"codec\""},
      {"{\"render\": {\n\"codec\": [\"hap\", \"h265\", \"prores-422hq\"]}}",
       "p.json:2: \"codec\" names two codecs for .mov files"},
      {"{\"render\": {\"crf\": 64}}", "p.json:1: bad \"crf\" 64"},
      {"{\"render\": {\"crf\": 20.5}}", "p.json:1: bad \"crf\" 20.5"},
      {"{\"render\": {\"crf\": -1}}", "p.json:1: bad \"crf\" -1"},
      {"{\"render\": {\"speed\": \"quick\"}}", "p.json:1: bad \"speed\" \"quick\""},
      {"{\"render\": {\"premultiplied\": 1}}", "p.json:1: bad \"premultiplied\" 1"},
      {"{\"render\": {\"start\": -1}}", "p.json:1: bad \"start\" -1"},
      {"{\"render\": {\"duration\": 0}}", "p.json:1: bad \"duration\" 0"},
      {"{\"render\": {\"frames\": 2.5}}", "p.json:1: bad \"frames\" 2.5"},
      {"{\"render\": {\"loop\": 0}}", "p.json:1: bad \"loop\" 0"},
      {"{\"render\": {\"frames\": 3,\n\"duration\": 2}}",
       "p.json:1: give \"frames\" or \"duration\", not both"},
      {"{\"render\": {\n\"quality\": 2}}", "p.json:2: unknown render setting 'quality'"},
      {"{\"parameters\": {\"Strips\": 1e999}}", "p.json:1: bad JSON:"},
  };
  // A fresh Preset and error for each case, so nothing carries over from the case before it.
  for (const Case& c : cases) {
    Preset preset;
    std::string error;
    EXPECT_FALSE(ParsePreset(c.text, "p.json", &preset, &error)) << c.text;
    // Where a syntax error is caught, the line is the one holding the offending token: in the
    // first case, the "Tear" line right after the missing comma.
    EXPECT_EQ(error.rfind(c.message, 0), 0u)
        << "'" << error << "' does not start with '" << c.message << "'";
  }
}

TEST(PresetsPresetJsonTest, RefusesUnknownNamesAndBadValuesAgainstTheTable) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"{\"parameters\": {\n\"Stripz\": 6}}",
       "look.json:2: unknown parameter 'Stripz' (--list-params shows them all)"},
      {"{\"parameters\": {\"Strips\": 6,\n\n\"Material\": \"Leaf\"}}",
       "look.json:3: unknown label 'Leaf' for Material; its labels are: None, Auto, Leaf Paper"},
      {"{\"parameters\": {\n\"Tear\": \"lots\"}}", "look.json:2: bad value 'lots' for Tear"},
      {"{\"parameters\": {\n\"Tear\": \"0x10\"}}", "look.json:2: bad value '0x10' for Tear"},
      {"{\"parameters\": {\"Tear\": 3.5e38}}", "look.json:1: the value for Tear is too large"},
      // The same parameter twice under two of its names.
      {"{\"parameters\": {\"Motion_Sens\": 0.1,\n\"motion sens\": 0.2}}",
       "look.json:2: Motion Sens is already set on line 1"},
  };
  for (const Case& c : cases) {
    Preset preset;
    std::string error;
    // Parsing must succeed here, so a failure below is known to come from ResolvePreset.
    ASSERT_TRUE(ParsePreset(c.text, "look.json", &preset, &error)) << error;
    std::vector<ResolvedParameter> values;
    std::vector<std::string> warnings;
    // 3.5e38 is above the largest float (about 3.4e38) and is refused as too large. Motion_Sens
    // and "motion sens" name one parameter, by name and by display name in another case, and the
    // second is reported with the line of the first.
    EXPECT_FALSE(ResolvePreset(preset, Table(), &values, &warnings, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.message, 0), 0u)
        << "'" << error << "' does not start with '" << c.message << "'";
  }
}

// Strips 12 is above its maximum of 10, and Material 1.5 is not a whole label index. Both are
// resolved as given, and each adds one warning naming its line.
TEST(PresetsPresetJsonTest, OutOfRangeValuesAreKeptWithAWarningNamingTheLine) {
  Preset preset;
  std::string error;
  ASSERT_TRUE(ParsePreset("{\"parameters\": {\n\"Strips\": 12,\n\"Material\": 1.5}}", "p.json",
                          &preset, &error));
  std::vector<ResolvedParameter> values;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ResolvePreset(preset, Table(), &values, &warnings, &error)) << error;
  EXPECT_FLOAT_EQ(values[0].value, 12.0f);
  EXPECT_FLOAT_EQ(values[1].value, 1.5f);
  ASSERT_EQ(warnings.size(), 2u);
  // The value and the range are written without trailing zeros: 12, not 12.0.
  EXPECT_EQ(warnings[0], "p.json:2: Strips = 12 is outside its range 1 .. 10; sent as is");
  EXPECT_EQ(warnings[1].rfind("p.json:3: Material = 1.5 is not an option index", 0), 0u)
      << warnings[1];
}

// What is saved reads back as exactly the same floats, whatever their digits.
TEST(PresetsPresetJsonTest, SavedPresetsReadBackBitForBit) {
  // Covers values in range, out of range, at the float extremes and past Material's last label,
  // checking that only exact equality, not closeness, passes.
  const ParameterTable table = Table();
  const std::vector<std::vector<float>> cases = {
      {4.0f, 0.6f, 0.0f, 0.5f},
      {6.0f, 0.1f, 2.0f, 1.0f / 3.0f},
      {12.5f, 1e-30f, 1.5f, 3.0e38f},    // out of range, not an option index, extremes
      {-0.0f, 0.99999994f, 7.0f, 0.8f},  // the last float below 1; an index past the labels
  };
  RenderSettings render;
  render.size = FrameSize{1920, 1080};
  render.fps = FrameRate{30000, 1001};
  render.background = Colour{1, 2, 3};
  render.loop = 0.5;
  render.frames = 90;
  render.codecs = {"hap-alpha", "h265", "vp9"};
  render.crf = 30;
  render.speed = "veryfast";
  // The same render settings go with every row, so each round trip also checks them.
  for (const std::vector<float>& values : cases) {
    // The fourth argument is written as the description; values[i] is written for table[i].
    const std::string text = FormatPreset(table, values, render, "saved");
    Preset preset;
    std::string error;
    ASSERT_TRUE(ParsePreset(text, "saved.json", &preset, &error)) << error << "\n" << text;
    std::vector<ResolvedParameter> resolved;
    std::vector<std::string> warnings;
    ASSERT_TRUE(ResolvePreset(preset, table, &resolved, &warnings, &error)) << error;
    ASSERT_EQ(resolved.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(resolved[i].index, table[i].index);
      // EXPECT_EQ rather than EXPECT_FLOAT_EQ: the float read back must be exactly the one
      // written.
      EXPECT_EQ(resolved[i].value, values[i]) << table[i].name << " in\n" << text;
    }
    EXPECT_EQ(preset.render.size->width, 1920);
    EXPECT_EQ(preset.render.fps->numerator, 30000);
    EXPECT_EQ(preset.render.fps->denominator, 1001);
    EXPECT_EQ(*preset.render.background, (Colour{1, 2, 3}));
    EXPECT_EQ(*preset.render.loop, 0.5);
    EXPECT_EQ(*preset.render.frames, 90);
    EXPECT_EQ(preset.render.codecs, render.codecs);
    EXPECT_EQ(preset.render.crf, 30);
    EXPECT_EQ(preset.render.speed, "veryfast");
    // A render setting that was never set is left out of the text, so it reads back unset.
    EXPECT_FALSE(preset.render.bpm);  // not set, not written
  }
}

TEST(PresetsPresetJsonTest, SavedPresetsAreWrittenForPeopleToEdit) {
  // With empty render settings and an empty description, no "render" key is written at all.
  const std::string text = FormatPreset(Table(), {6.0f, 0.6f, 2.0f, 0.8f}, {}, "");
  // Whole floats are written without a fraction.
  EXPECT_NE(text.find("\"Strips\": 6,"), std::string::npos) << text;  // not 6.0
  // A Material value that is a label index is written as its label: 2 becomes "Leaf Paper".
  EXPECT_NE(text.find("\"Material\": \"Leaf Paper\""), std::string::npos) << text;
  // Floats are written with the fewest digits that read back to the same float. Tear is last, so a
  // newline follows it rather than a comma.
  EXPECT_NE(text.find("\"Tear\": 0.8\n"), std::string::npos) << text;  // not 0.800000011920929
  EXPECT_EQ(text.find("render"), std::string::npos) << text;
  // In the table's order, one per line.
  EXPECT_LT(text.find("Strips"), text.find("Motion_Sens"));
  EXPECT_LT(text.find("Material"), text.find("Tear"));
}

}  // namespace
}  // namespace kiv::presets
