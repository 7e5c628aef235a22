// The panel's groups against the real plug-in's parameter list: every parameter
// in exactly one group, the groups in the order a VJ reads them (the effect's
// own strips, look, motion, debris, subject, render), a group the plug-in names
// itself winning over the tool's table, and counts moving in whole steps.
#include "tools/preview/parameter_groups.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/gl_test_env.h"
#include "tools/preview/panel_model.h"

namespace kiv::preview {
namespace {

presets::ParameterTable RealTable() {
  test::Context();
  std::string error;
  auto instance = host::PluginInstance::Create(test::Plugin(), 64, 36, &error);
  EXPECT_TRUE(instance) << error;
  return instance ? test::Plugin().Parameters(instance->Handle()) : presets::ParameterTable{};
}

std::vector<std::string> NamesIn(const ParameterGroup& group,
                                 const presets::ParameterTable& table) {
  std::vector<std::string> names;
  for (std::size_t position : group.positions) names.push_back(table[position].name);
  return names;
}

TEST(ParameterGroupsTest, TheRealPlugInsParametersFallIntoTheGroupsInOrder) {
  const presets::ParameterTable table = RealTable();
  ASSERT_FALSE(table.empty());
  const std::vector<ParameterGroup> groups = GroupParameters(table);
  std::vector<std::string> order;
  for (const ParameterGroup& group : groups) order.push_back(group.name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"Strips", "Look", "Motion", "Debris", "Subject", "Render"}));

  // The members the panel promises, by name.
  const std::map<std::string, std::set<std::string>> expected = {
      {"Strips", {"Strips", "Tear", "Slide", "Speed"}},
      {"Look", {"Mono", "Show", "Background", "Volume_3D", "Studio_3D", "Mix"}},
      {"Motion", {"Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay"}},
      {"Debris", {"Debris", "Collide", "Ground", "Material"}},
      {"Subject", {"Scope", "Mask_Source", "Luma_Key", "Edge_Smooth", "Inertia"}},
      {"Render", {"Render_Scale"}},
  };
  std::size_t placed = 0;
  for (const ParameterGroup& group : groups) {
    const std::vector<std::string> names = NamesIn(group, table);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected.at(group.name))
        << group.name;
    placed += names.size();
  }
  EXPECT_EQ(placed, table.size()) << "a parameter is missing or shown twice";
}

TEST(ParameterGroupsTest, APlugInsOwnGroupsWinAndUnknownParametersAreTheEffects) {
  // name | group the plug-in answers (code 50) | group shown
  struct Case {
    const char* name;
    const char* answered;
    const char* shown;
  };
  const Case cases[] = {
      {"Mix", "", "Look"},          // the table
      {"Mix", "Blend", "Blend"},    // the plug-in's word wins
      {"Swirl", "", kEffectGroup},  // unknown to the table
      {"Render_Scale", "", "Render"},
  };
  for (const Case& c : cases) {
    host::ParameterInfo info;
    info.name = c.name;
    info.group = c.answered;
    EXPECT_EQ(GroupOf(info), c.shown) << c.name << " / '" << c.answered << "'";
  }

  // The effect's own groups come first, in the order they appear; then the table's.
  presets::ParameterTable table(5);
  table[0].name = "Mix";
  table[1].name = "Swirl";
  table[2].name = "Render_Scale";
  table[3].name = "Grain";
  table[3].group = "Texture";
  table[4].name = "Inertia";
  std::vector<std::string> order;
  for (const ParameterGroup& group : GroupParameters(table)) order.push_back(group.name);
  EXPECT_EQ(order,
            (std::vector<std::string>{kEffectGroup, "Texture", "Look", "Subject", "Render"}));
}

TEST(ParameterGroupsTest, StripsMovesInWholeStepsAndOtherSlidersDoNot) {
  PanelModel model(RealTable());
  std::size_t strips = 0, tear = 0;
  for (std::size_t i = 0; i < model.Widgets().size(); ++i) {
    if (model.Widgets()[i].name == "Strips") strips = i;
    if (model.Widgets()[i].name == "Tear") tear = i;
  }
  ASSERT_TRUE(model.Widgets()[strips].wholeSteps);
  ASSERT_FALSE(model.Widgets()[tear].wholeSteps);
  // dragged to | held
  const std::pair<float, float> strip_cases[] = {{4.4f, 4.0f}, {4.6f, 5.0f}, {9.5f, 10.0f}};
  for (const auto& [dragged, held] : strip_cases) {
    model.Drag(strips, dragged);
    EXPECT_EQ(model.Value(strips), held) << dragged;
  }
  model.Drag(tear, 0.44f);
  EXPECT_EQ(model.Value(tear), 0.44f);
  // A preset's value is sent as a host sends it, whole or not.
  model.Set(strips, 4.5f);
  EXPECT_EQ(model.Value(strips), 4.5f);
}

}  // namespace
}  // namespace kiv::preview
