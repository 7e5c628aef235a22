/*
 * Checks how ResolveAssignment turns one NAME=VALUE text into a parameter index, a float value and
 * an optional warning, looking the name up in a table of host::ParameterInfo by name or display
 * name, and option values by label or index. Values outside a parameter's range still resolve,
 * with a warning set, while unknown names, unknown labels and anything other than a plain decimal
 * fail with an error text. FormatParameterTable is checked against the same table: one aligned row
 * per parameter, then the presets::ParameterNote text, indented, under each parameter that has a
 * note.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/presets/parameter_notes.h"
#include "tools/render/parameter_assignment.h"

namespace kiv::render {
namespace {

// Built anew by each call, so no test can change another's table; two range parameters and one
// option whose values are label positions 0 to 2.
std::vector<host::ParameterInfo> Table() {
  std::vector<host::ParameterInfo> table(3);
  table[0] = {0, "Strips", "Strips", ffgl::kTypeStandard, 4.0f, 1.0f, 10.0f, {}, {}};
  table[1] = {1, "Motion_Sens", "Motion Sens", ffgl::kTypeStandard, 0.6f, 0.0f, 1.0f, {}, {}};
  table[2] = {2,    "Material", "Material", ffgl::kTypeOption,
              0.0f, 0.0f,       1.0f,       {"None", "Auto", "Leaf Paper"}, {}};
  return table;
}

// Material=1 resolves without a warning but Material=7 warns, so for an option the label count
// sets the range, not the 0 .. 1 stored in the table; a label resolves to its position, so Leaf
// Paper gives 2.
TEST(RenderParameterAssignmentTest, ResolvesNamesDisplayNamesLabelsAndNumbers) {
  struct Case {
    const char* assignment;
    std::uint32_t index;
    float value;
    bool warned;
  } cases[] = {
      {"Strips=6", 0, 6.0f, false},
      {"strips = 2.5", 0, 2.5f, false},  // case and spaces do not matter
      {"Strips=12", 0, 12.0f, true},     // out of range: sent as is, with a warning
      {"Strips=-1", 0, -1.0f, true},
      {"Motion Sens=0.25", 1, 0.25f, false},  // the display name
      {"Motion_Sens=1", 1, 1.0f, false},
      {"Material=Leaf Paper", 2, 2.0f, false},  // a label
      {"Material=leaf paper", 2, 2.0f, false},
      {"Material=1", 2, 1.0f, false},   // an option index
      {"Material=1.5", 2, 1.5f, true},  // not a whole index: sent, warned
      {"Material=7", 2, 7.0f, true},
  };
  for (const Case& c : cases) {
    ParameterSetting setting;
    std::string error;
    ASSERT_TRUE(ResolveAssignment(c.assignment, Table(), &setting, &error))
        << c.assignment << ": " << error;
    EXPECT_EQ(setting.index, c.index) << c.assignment;
    EXPECT_FLOAT_EQ(setting.value, c.value) << c.assignment;
    EXPECT_EQ(!setting.warning.empty(), c.warned) << c.assignment << ": " << setting.warning;
  }
}

// The warning names the parameter, the value as typed and the table's minimum and maximum.
TEST(RenderParameterAssignmentTest, WarningNamesTheRange) {
  ParameterSetting setting;
  std::string error;
  ASSERT_TRUE(ResolveAssignment("Strips=12", Table(), &setting, &error));
  EXPECT_EQ(setting.warning, "Strips = 12 is outside its range 1 .. 10; sent as is");
}

// Messages are matched only as prefixes, since rfind(message, 0) is 0 only when the error starts
// with them. For an option, a value that is not a plain decimal is read as a label, which is why
// 0x2 gives an unknown label error rather than a bad value error.
TEST(RenderParameterAssignmentTest, RefusesUnknownNamesLabelsAndValues) {
  struct Case {
    const char* assignment;
    const char* message;
  } cases[] = {
      {"Stripz=3", "unknown parameter 'Stripz' (--list-params shows them all)"},
      {"Material=Leaf",
       "unknown label 'Leaf' for Material; its labels are: None, Auto, Leaf Paper"},
      {"Strips=many", "bad value 'many' for Strips: give a plain decimal number from 1 to 10"},
      {"Strips=", "bad value '' for Strips"},
      {"Strips=4x", "bad value '4x' for Strips"},
      {"Strips=nan", "bad value 'nan' for Strips"},
      // Plain decimals only: no hexadecimal, exponents or infinities.
      {"Strips=0x10", "bad value '0x10' for Strips"},
      {"Strips=1e308", "bad value '1e308' for Strips"},
      {"Strips=1e1", "bad value '1e1' for Strips"},
      {"Strips=inf", "bad value 'inf' for Strips"},
      {"Strips=1.2.3", "bad value '1.2.3' for Strips"},
      {"Strips=.", "bad value '.' for Strips"},
      {"Material=0x2", "unknown label '0x2' for Material"},
      {"Strips", "bad --set 'Strips': use NAME=VALUE"},
  };
  for (const Case& c : cases) {
    ParameterSetting setting;
    std::string error;
    // A refused assignment must return false and leave the reason in error.
    EXPECT_FALSE(ResolveAssignment(c.assignment, Table(), &setting, &error)) << c.assignment;
    EXPECT_EQ(error.rfind(c.message, 0), 0u)
        << "'" << error << "' does not start with '" << c.message << "'";
  }
}

// A sign, a leading or trailing point and leading zeros are all accepted, and digits beyond float
// precision are rounded away, so 2.50000000000000000001 becomes 2.5f.
TEST(RenderParameterAssignmentTest, PlainDecimalsOfAnyLengthAreTaken) {
  struct Case {
    const char* assignment;
    float value;
  } cases[] = {{"Strips=+3", 3.0f},  {"Strips=-0.5", -0.5f},
               {"Strips=.5", 0.5f},  {"Strips=5.", 5.0f},
               {"Strips=007", 7.0f}, {"Strips=2.50000000000000000001", 2.5f}};
  for (const Case& c : cases) {
    ParameterSetting setting;
    std::string error;
    ASSERT_TRUE(ResolveAssignment(c.assignment, Table(), &setting, &error)) << c.assignment;
    EXPECT_FLOAT_EQ(setting.value, c.value) << c.assignment;
  }
}

// Mystery has no note, so its row must be the last line, with no indented line under it. Columns
// are padded to the longest entry, and an option shows its default as a label and its range as
// index: label pairs.
TEST(RenderParameterAssignmentTest, TableListsEveryParameterWithWhatItDoes) {
  std::vector<host::ParameterInfo> table = Table();
  table.push_back({3, "Mystery", "Mystery", ffgl::kTypeStandard, 0.0f, 0.0f, 1.0f, {}, {}});
  const std::string text = FormatParameterTable(table);
  // One row per parameter as before; under each known one, indented, its note.
  EXPECT_EQ(text,
            "#  Name         Display name  Kind    Default  Range or labels\n"
            "0  Strips       Strips        range   4        1 .. 10\n"
            "   " +
                presets::ParameterNote("Strips") +
                "\n"
                "1  Motion_Sens  Motion Sens   range   0.6      0 .. 1\n"
                "   " +
                presets::ParameterNote("Motion_Sens") +
                "\n"
                "2  Material     Material      option  None     0: None, 1: Auto, 2: Leaf Paper\n"
                "   " +
                presets::ParameterNote("Material") +
                "\n"
                "3  Mystery      Mystery       range   0        0 .. 1\n");
  // Without this the comparison above would also pass if every note were empty.
  EXPECT_FALSE(presets::ParameterNote("Strips").empty());
}

}  // namespace
}  // namespace kiv::render
