/*
 * Tests the built-in looks. The three looks the README names must each be listed. Every listed
 * look must load through LoadLook from the source tree's looks folder, with a description and at
 * least one parameter. Look names match in any case, and a misspelt name fails with an error that
 * lists the looks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/presets/looks.h"
#include "tools/presets/preset_json.h"

namespace kiv::presets {
namespace {

// The looks the README and --list-looks name.
TEST(PresetsLooksTest, TheShippedLooksAreBuiltIn) {
  std::set<std::string> names;
  for (const Look& look : BuiltInLooks()) names.insert(look.name);
  for (const char* name : {"showcase", "colour", "paper"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
}

TEST(PresetsLooksTest, EveryLookReadsWithADescriptionAndParameters) {
  for (const Look& look : BuiltInLooks()) {
    Preset preset;
    std::string error;
    ASSERT_TRUE(LoadLook(look.name, &preset, &error)) << error;
    // Run from the build, the looks are the source tree's files.
    EXPECT_EQ(preset.origin, KIV_SOURCE_DIR "/looks/" + look.name + ".json");
    EXPECT_FALSE(preset.description.empty()) << look.name;
    EXPECT_FALSE(preset.parameters.empty()) << look.name;
  }
}

TEST(PresetsLooksTest, NamesIgnoreCaseAndAnUnknownOneListsTheLooks) {
  Preset preset;
  std::string error;
  EXPECT_TRUE(LoadLook("Paper", &preset, &error)) << error;
  EXPECT_FALSE(LoadLook("papper", &preset, &error));
  // rfind with position 0 returning 0 means the error begins with this text; the list of looks
  // follows it, so one look's name is checked on its own.
  EXPECT_EQ(error.rfind("unknown look 'papper'; the looks are: ", 0), 0u) << error;
  EXPECT_NE(error.find("showcase"), std::string::npos) << error;
}

}  // namespace
}  // namespace kiv::presets
