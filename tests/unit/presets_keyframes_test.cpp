/*
 * Tests keyframed parameters from text to sampled values. ParseKeyAssignment and ParseKeyList read
 * NAME=TIME:VALUE lists, where a time is in seconds or in beats with a b suffix, and a key may
 * name how the way to the next key goes. ResolveKeys checks the keys against the parameter table
 * at a tempo and builds a Track, which ValueAt samples at a time in seconds. ParsePreset and
 * FormatPreset carry the same key text through preset files, putting the file and line into any
 * error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/preset_test_table.h"
#include "tools/presets/keyframes.h"
#include "tools/presets/preset_json.h"

namespace kiv::presets {
namespace {

ParameterTable Table() { return test::PresetTestTable(); }

// Parses and resolves at 120 bpm unless told otherwise. EXPECT is used rather than ASSERT because
// the helper returns a value, so a failing case still returns a default-made Track and the
// caller's check fails.
Track Resolved(const std::string& assignment, double bpm = 120.0) {
  ParameterKeys keys;
  std::string error;
  EXPECT_TRUE(ParseKeyAssignment(assignment, &keys, &error)) << error;
  Track track;
  EXPECT_TRUE(ResolveKeys(keys, Table(), bpm, &track, &error)) << error;
  return track;
}

TEST(PresetsKeyframesTest, ValuesBetweenAndAroundTheKeys) {
  struct Case {
    const char* name;
    const char* keys;
    double seconds;
    float value;
  };
  // Worked examples follow. Linear from 2 at 1 s to 6 at 3 s gives u = 0.25 at 1.5 s, and 2 + 4 ×
  // 0.25 = 3. In 0:2:hold, 1:4, 3:8 the way from 1 s to 3 s is linear, so 2 s gives 6. Material at
  // 1.9 s still shows None, 0, since option keys hold.
  const Case cases[] = {
      {"before the first key, its value holds", "Strips=1:2, 3:6", 0.0, 2.0f},
      {"at the first key", "Strips=1:2, 3:6", 1.0, 2.0f},
      {"linear, half way", "Strips=1:2, 3:6", 2.0, 4.0f},
      {"linear, a quarter", "Strips=1:2, 3:6", 1.5, 3.0f},
      {"after the last key, its value holds", "Strips=1:2, 3:6", 9.0, 6.0f},
      // Eased in and out: 3u² - 2u³ of the way, 0.15625 at a quarter, a half at half way.
      {"smooth, a quarter", "Strips=0:2:smooth, 4:6", 1.0, 2.0f + 4.0f * 0.15625f},
      {"smooth, half way", "Strips=0:2:smooth, 4:6", 2.0, 4.0f},
      {"smooth, three quarters", "Strips=0:2:smooth, 4:6", 3.0, 2.0f + 4.0f * 0.84375f},
      {"hold until the next key", "Strips=0:2:hold, 4:6", 3.99, 2.0f},
      {"hold, then the next key's value", "Strips=0:2:hold, 4:6", 4.0, 6.0f},
      {"each key its own way", "Strips=0:2:hold, 1:4, 3:8", 2.0, 6.0f},
      {"a single key holds throughout", "Strips=2:5", 0.0, 5.0f},
      {"options always hold", "Material=0:None, 2:Leaf Paper", 1.9, 0.0f},
      {"an option's :hold says so again", "Material=0:None:hold, 2:Leaf Paper", 1.9, 0.0f},
      {"options by label", "Material=0:None, 2:Leaf Paper", 2.0, 2.0f},
      {"display names", "Motion Sens=0:0, 1:1", 0.25, 0.25f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ValueAt(Resolved(c.keys), c.seconds), c.value) << c.name;
  }
}

// Beats are at the render's tempo: 100 beats at 120 bpm is 50 s. Frame n is shown
// at n / fps, so at 30 fps the key lands on frame 1500, at 30000/1001 on 1499.
TEST(PresetsKeyframesTest, BeatTimesLandOnTheFramesOfTheirTime) {
  const Track track = Resolved("Strips=0:1:hold, 100b:10");
  struct Case {
    const char* name;
    double numerator, denominator;
    int firstFrame;
  };
  // At 30000/1001, frame 1499 is shown at 1499 × 1001 / 30000 ≈ 50.017 s, past the key, and frame
  // 1498 at ≈ 49.983 s, before it.
  const Case cases[] = {{"30 fps", 30.0, 1.0, 1500}, {"29.97 fps", 30000.0, 1001.0, 1499}};
  for (const Case& c : cases) {
    auto at = [&](int frame) { return ValueAt(track, frame * c.denominator / c.numerator); };
    EXPECT_EQ(at(c.firstFrame - 1), 1.0f) << c.name;
    EXPECT_EQ(at(c.firstFrame), 10.0f) << c.name;
  }
  // Another tempo moves the key: 4 beats at 240 bpm is 1 s.
  EXPECT_EQ(ValueAt(Resolved("Strips=0:1:hold, 4b:10", 240.0), 0.99), 1.0f);
  EXPECT_EQ(ValueAt(Resolved("Strips=0:1:hold, 4b:10", 240.0), 1.0), 10.0f);
}

TEST(PresetsKeyframesTest, KeysReadBackAsWritten) {
  std::vector<KeyText> keys;
  std::string error;
  // Spaces around each key are dropped, a time may carry a b for beats, and a value may be a label
  // that holds spaces.
  ASSERT_TRUE(ParseKeyList(" 0:1 ,2.5:3:smooth, 4b:Leaf Paper:hold, 8b:2", &keys, &error)) << error;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[2].value, "Leaf Paper");
  EXPECT_TRUE(keys[2].beats);
  EXPECT_EQ(keys[1].interpolation, Interpolation::kSmooth);
  // Writing back joins keys with a comma and one space, and keeps each time, beat suffix and
  // interpolation as given.
  EXPECT_EQ(FormatKeyList(keys), "0:1, 2.5:3:smooth, 4b:Leaf Paper:hold, 8b:2");
}

TEST(PresetsKeyframesTest, RefusesKeysOfTheWrongForm) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each message need only appear somewhere in the error. Negative times and exponent notation are
  // refused. An interpolation on the last key is refused; the message suggests moving it to the
  // key before, unless that key holds, when it says to leave it out.
  const Case cases[] = {
      {"Strips", "bad --key 'Strips': use NAME=TIME:VALUE"},
      {"Strips=2", "bad key '2': use TIME:VALUE"},
      {"Strips=0:1,,2:3", "bad key '': use TIME:VALUE"},
      {"Strips=x:1", "bad time in key 'x:1'"},
      {"Strips=-1:1", "bad time in key '-1:1'"},
      {"Strips=1e3:1", "bad time in key '1e3:1'"},
      {"Strips=1:", "bad key '1:'"},
      {"Strips=1:4:smoth", "unknown interpolation 'smoth' in key '1:4:smoth'"},
      // An interpolation shapes the way on to the next key: after the last there is none.
      {"Strips=0:2, 2:6:smooth",
       "':smooth' on the last key (2:6:smooth) does nothing: an interpolation shapes the way "
       "from its key to the next; to shape the way into 2:6, put it on the key before: "
       "0:2:smooth, 2:6"},
      {"Strips=0:2, 4b:6:linear", "':linear' on the last key (4b:6:linear) does nothing"},
      {"Strips=0:2:hold, 2:6:smooth",
       "':smooth' on the last key (2:6:smooth) does nothing: an interpolation shapes the way "
       "from its key to the next; leave it out"},
      {"Strips=0:2:hold", "':hold' on the last key (0:2:hold) does nothing"},
  };
  for (const Case& c : cases) {
    ParameterKeys keys;
    std::string error;
    EXPECT_FALSE(ParseKeyAssignment(c.text, &keys, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
  }
}

// The issue's four: unsorted times, a value out of range, an unknown parameter, a
// label that does not exist; each names the file and the line.
TEST(PresetsKeyframesTest, BadKeysInAPresetNameTheFileAndLine) {
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {R"("Strips": "0:2, 3:4, 2:6")", "p.json:4: the keys of Strips are not in order of time"},
      {R"("Strips": "0:2, 1b:3, 0.5:6")", "p.json:4: the keys of Strips are not in order of time"},
      {R"("Strips": "0:2, 3:12")",
       "p.json:4: key at 3 s: Strips = 12 is outside its range 1 .. 10"},
      {R"("Stripz": "0:2")", "p.json:4: unknown parameter 'Stripz'"},
      {R"("Material": "0:Leaf")", "p.json:4: unknown label 'Leaf' for Material"},
      {R"("Material": "0:7")", "p.json:4: key at 0 s: Material = 7 is not one of its options"},
      {R"("Material": "0:None, 1b:Auto:smooth, 2:Leaf Paper")",
       "p.json:4: ':smooth' on the key 1b:Auto:smooth does nothing: Material takes labels, and "
       "each holds until the next key; leave it out"},
      {R"("Material": "0:None:linear, 2:Leaf Paper")", "p.json:4: ':linear' on the key 0:None"},
  };
  for (const Case& c : cases) {
    const std::string text = "{\n  \"parameters\": {\"Strips\": 3},\n  \"keys\": {\n    " +
                             std::string(c.keys) + "\n  }\n}\n";
    Preset preset;
    std::string error;
    // The file reads without error; these faults are only found when ResolveKeys checks the keys
    // against the table.
    ASSERT_TRUE(ParsePreset(text, "p.json", &preset, &error)) << error;
    ASSERT_EQ(preset.keys.size(), 1u);
    Track track;
    EXPECT_FALSE(ResolveKeys(preset.keys[0], Table(), 120.0, &track, &error)) << c.keys;
    // rfind from position 0 is a prefix test: the error must start with the message.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.keys << ": " << error;
  }
  // A key list of the wrong form is refused while the file is read.
  Preset preset;
  std::string error;
  EXPECT_FALSE(ParsePreset("{\"keys\": {\n\"Strips\": \"0:1:smoth\"}}", "q.json", &preset, &error));
  EXPECT_EQ(error.rfind("q.json:2: unknown interpolation 'smoth'", 0), 0u) << error;
  EXPECT_FALSE(
      ParsePreset("{\"keys\": {\n\"Strips\": \"0:1, 2:3:hold\"}}", "q.json", &preset, &error));
  EXPECT_EQ(error.rfind("q.json:2: ':hold' on the last key (2:3:hold) does nothing", 0), 0u)
      << error;
  EXPECT_FALSE(ParsePreset("{\"keys\": {\n\"Strips\": [0, 1]}}", "q.json", &preset, &error));
  EXPECT_EQ(error.rfind("q.json:2: bad keys [0,1] for 'Strips'", 0), 0u) << error;
}

TEST(PresetsKeyframesTest, ASavedPresetKeepsItsKeys) {
  ParameterKeys strips, material;
  std::string error;
  // Beats and seconds are mixed here: 4b is 2 s at 120 bpm, so the key at 3.5 s comes after it.
  ASSERT_TRUE(ParseKeyAssignment("Strips=0b:2:hold, 4b:6:smooth, 3.5:8", &strips, &error));
  ASSERT_TRUE(ParseKeyAssignment("material=0:Auto, 1:Leaf Paper", &material, &error));
  const std::string text =
      FormatPreset(Table(), {4.0f, 0.6f, 0.0f}, RenderSettings{}, "", {strips, material});
  Preset preset;
  ASSERT_TRUE(ParsePreset(text, "saved.json", &preset, &error)) << error << "\n" << text;
  ASSERT_EQ(preset.keys.size(), 2u) << text;
  EXPECT_EQ(preset.keys[0].name, "Strips");
  EXPECT_EQ(preset.keys[1].name, "Material");  // as the table names it
  EXPECT_EQ(FormatKeyList(preset.keys[0].keys), "0b:2:hold, 4b:6:smooth, 3.5:8");
  EXPECT_EQ(FormatKeyList(preset.keys[1].keys), "0:Auto, 1:Leaf Paper");
  Track before, after;
  ASSERT_TRUE(ResolveKeys(strips, Table(), 120.0, &before, &error)) << error;
  ASSERT_TRUE(ResolveKeys(preset.keys[0], Table(), 120.0, &after, &error)) << error;
  // The written and reread keys must give equal values at every tenth of a second over the first 4
  // s.
  for (double t = 0.0; t < 4.0; t += 0.1) EXPECT_EQ(ValueAt(before, t), ValueAt(after, t)) << t;
  // The line each parameter's keys are on, for messages.
  EXPECT_GT(preset.keys[0].line, 1);
  // Each parameter's key list is written on its own line, one after the other.
  EXPECT_EQ(preset.keys[1].line, preset.keys[0].line + 1) << text;
}

}  // namespace
}  // namespace kiv::presets
