// The texts and parameters a real instance ends up with after its constructor: the composed main
// text, the FX_ switches for each combination of effect choices, and the common parameter block.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/zezo_sorvaneth.h"
#include "framework/fx_base.h"
#include "host/ffglqs_param.h"

namespace {

// The exact fixed start of every composed fragment text, up to and including the inputTexture
// sampler line. Parameter uniforms follow it directly.
constexpr std::string_view kComposedHeader =
    "\n\t\t#version 410 core\n\t\tout vec4 fragColor;\n\t\tuniform vec2 resolution;\n"
    "\t\tuniform float time;\n\t\tuniform float deltaTime;\n\t\tuniform int frame;\n"
    "\t\tuniform float bpm;\n\t\tuniform float phase;\n\t"
    "\n\t\tin vec2 i_uv;\n\t\tuniform sampler2D inputTexture;\n\t";

// These match the type values the host records report for ranges and options.
constexpr std::uint32_t kTypeRange = 10;
constexpr std::uint32_t kTypeOption = 11;

// Searching again from one past each hit counts overlapping matches too.
std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) {
    ++n;
  }
  return n;
}

std::vector<std::string> ParamNames(const FXBase& effect) {
  std::vector<std::string> names;
  for (const auto& param : effect.Params()) names.push_back(param->GetName());
  return names;
}

bool HasParam(const FXBase& effect, std::string_view name) {
  return effect.ParameterByName(name) != nullptr;
}

// Matches the record's name, not its display name, and returns null when no record has it.
const ffgl::ParamRecord* RecordByName(const FXBase& effect, std::string_view name) {
  for (std::uint32_t i = 0; i < effect.ParameterCount(); ++i) {
    if (effect.Record(i)->name == name) return effect.Record(i);
  }
  return nullptr;
}

// Composes the instance's main text the same way as any other fragment text.
std::string ComposedMain(const FXBase& effect) {
  return effect.ComposeFragmentText(effect.MainText());
}

// A small effect whose constructor makes the choices a test names, then calls SetupEffect.
struct Choices {
  std::vector<std::string> ownParams;
  // The default source mentions neither inertia nor bodyVel, so generic inertia stays on unless a
  // case changes the source.
  std::string source = "void main() { fragColor = srcPM( i_uv / maxUV ); }\n";
  // Any nonzero value asks for Studio 3D, as the AnyNonzeroMake3D case shows.
  int make3D = 1;
  int autoMaterial = 0;
  int maskPreset = 0;
  bool pre = false;
  bool state = false;
  bool brand = false;
  // A positive count enables history, which adds the input_copy program.
  int history = 0;
};

class TestEffect : public FXBase {
 public:
  // Switches are turned on, and own ranges added, before SetupEffect. As a result, own parameters
  // take the first indices, and the common block and composed texts reflect the choices.
  explicit TestEffect(const Choices& choices) {
    if (choices.pre) EnablePre();
    if (choices.state) EnableState();
    if (choices.history > 0) EnableHistory(choices.history);
    brandEnabled = choices.brand;
    for (const std::string& name : choices.ownParams) {
      AddRange(ffglqs::ParamRange::Create(name, 0.5f, ffglqs::Range{0.0f, 1.0f}));
    }
    SetupEffect(choices.source, choices.make3D, choices.autoMaterial, choices.maskPreset);
  }
};

TEST(ComposedMainText, HeaderThenOneUniformPerParameterThenTheMainText) {
  // The real effect has 9 own parameters first, then the 15 common ones in framework order.
  const ZEZO_Sorvaneth effect;
  const std::vector<std::string> names = {
      "Strips",       "Tear",      "Slide",  "Speed",       "Mono",     "Show",
      "Background",   "Volume_3D", "Mix",    "Motion_Mode", "Motion",   "Motion_Sens",
      "Motion_Decay", "Studio_3D", "Debris", "Collide",     "Ground",   "Material",
      "Edge_Smooth",  "Inertia",   "Scope",  "Mask_Source", "Luma_Key", "Render_Scale"};
  // This is an ASSERT because the expected text below is built from this list.
  ASSERT_EQ(ParamNames(effect), names);

  std::string expected(kComposedHeader);
  for (const std::string& name : names) expected += "uniform float " + name + ";\n";
  expected += effect.MainText();
  const std::string composed = ComposedMain(effect);
  EXPECT_EQ(composed, expected);

  // No piece of the library or the wrapper declares a parameter a second time.
  for (const std::string& name : names) {
    // GLSL rejects a second declaration of the same uniform, so exactly one is required.
    EXPECT_EQ(Count(composed, "uniform float " + name + ";"), 1u) << name;
  }
  // The main text begins with the four switches in this order, and for this effect all are on
  // except FX_BRAND.
  EXPECT_EQ(effect.MainText().rfind("#define FX_GENERIC_INERTIA 1\n"
                                    "#define FX_MAKE_3D 1\n"
                                    "#define FX_MOTION_REVEAL 1\n"
                                    "#define FX_BRAND 0\n",
                                    0),
            0u);
}

struct SwitchCase {
  const char* label;
  Choices choices;
  bool genericInertia;
  bool make3D;
  bool motionReveal;
  bool brand;
  // The number of parameters SetupEffect adds beyond the effect's own.
  std::size_t commonParams;
};

// Lets gtest print a failing case by its label instead of its raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.label; }

Choices Own(std::vector<std::string> params) {
  Choices c;
  c.ownParams = std::move(params);
  return c;
}
Choices WithSource(std::string source) {
  Choices c;
  c.source = std::move(source);
  return c;
}
Choices Make3D(int make3D, std::vector<std::string> params = {}) {
  Choices c;
  c.make3D = make3D;
  c.ownParams = std::move(params);
  return c;
}
Choices Branded() {
  Choices c;
  c.brand = true;
  return c;
}

class SwitchTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, PreludeSwitchesAndCommonParametersFollowTheEffectsChoices) {
  const SwitchCase& c = GetParam();
  const TestEffect effect(c.choices);
  const std::string composed = ComposedMain(effect);
  // Builds the exact define line, so a switch set to the other value gives zero matches.
  auto line = [](const char* name, bool on) {
    return std::string("#define ") + name + (on ? " 1\n" : " 0\n");
  };
  EXPECT_EQ(Count(composed, line("FX_GENERIC_INERTIA", c.genericInertia)), 1u);
  EXPECT_EQ(Count(composed, line("FX_MAKE_3D", c.make3D)), 1u);
  EXPECT_EQ(Count(composed, line("FX_MOTION_REVEAL", c.motionReveal)), 1u);
  EXPECT_EQ(Count(composed, line("FX_BRAND", c.brand)), 1u);
  EXPECT_EQ(effect.GenericInertia(), c.genericInertia);
  EXPECT_EQ(effect.MotionReveal(), c.motionReveal);
  EXPECT_EQ(effect.MotionEnabled(), c.motionReveal);

  // Subtracting the own parameters leaves the size of the common block.
  EXPECT_EQ(effect.Params().size() - c.choices.ownParams.size(), c.commonParams);
  for (const char* name : {"Motion_Mode", "Motion", "Motion_Decay"}) {
    EXPECT_EQ(HasParam(effect, name), c.motionReveal) << name;
  }
  // Motion_Sens exists in every case, whether the effect or the framework added it.
  EXPECT_TRUE(HasParam(effect, "Motion_Sens"));
  EXPECT_EQ(HasParam(effect, "Studio_3D"), c.make3D);
  EXPECT_EQ(Count(composed, "uniform float Studio_3D;"), c.make3D ? 1u : 0u);
  // Every parameter is declared once, own ones included, whichever the framework added.
  for (const std::string& name : ParamNames(effect)) {
    EXPECT_EQ(Count(composed, "uniform float " + name + ";"), 1u) << name;
  }
  // No case enables pre or state, so both extra texts stay empty.
  EXPECT_TRUE(effect.PreSource().empty());
  EXPECT_TRUE(effect.StateSource().empty());
}

// Labels become test names, so they must be unique identifiers. An own Motion_Sens turns motion
// reveal off and drops Motion_Mode, Motion, Motion_Decay and the framework's Motion_Sens: 15 − 4 =
// 11. Matching is case-sensitive, so motion_sens changes nothing. Lowercase inertia anywhere in
// the source, even in a comment, or a bodyVel read turns generic inertia off, but the name Inertia
// does not. Make3D 0 drops Studio_3D, giving 14, or 10 together with an own Motion_Sens.
INSTANTIATE_TEST_SUITE_P(
    Effects, SwitchTest,
    testing::Values(
        SwitchCase{"Plain", Choices{}, true, true, true, false, 15},
        SwitchCase{"OwnMotionSens", Own({"Motion_Sens"}), true, true, false, false, 11},
        SwitchCase{"OwnMotionSensOtherCase", Own({"motion_sens"}), true, true, true, false, 15},
        SwitchCase{"SourceReadsBodyVel",
                   WithSource("void main() { fragColor = vec4( bodyVel( i_uv ), 0.0, 1.0 ); }\n"),
                   false, true, true, false, 15},
        SwitchCase{"SourceCallsInertiaD",
                   WithSource("void main() { fragColor = vec4( inertiaD( i_uv ), 0.0, 1.0 ); }\n"),
                   false, true, true, false, 15},
        SwitchCase{"InertiaInAComment",
                   WithSource("// no inertia wanted\nvoid main() { fragColor = vec4( 0.0 ); }\n"),
                   false, true, true, false, 15},
        SwitchCase{"CapitalInertiaOnly",
                   WithSource("void main() { fragColor = vec4( Inertia ); }\n"), true, true, true,
                   false, 15},
        SwitchCase{"NoStudio3D", Make3D(0), true, false, true, false, 14},
        SwitchCase{"AnyNonzeroMake3D", Make3D(5), true, true, true, false, 15},
        SwitchCase{"NoStudio3DOwnMotion", Make3D(0, {"Motion_Sens"}), true, false, false, false,
                   10},
        SwitchCase{"Brand", Branded(), true, true, true, true, 15}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return info.param.label; });

TEST(SetupEffect, MaskPresetChoosesScopeAndMaskSourceDefaults) {
  struct Case {
    int preset;
    float scope;       // 0 "Full Frame", 1 "Person"
    float maskSource;  // 0 "Alpha (KivAlpha)", 1 "Luma Key"
  };
  // Presets 0, 3 and −1 all give Person with the alpha mask. Preset 1 switches the mask to Luma
  // Key, and preset 2 switches the scope to Full Frame. The preset sets the record's default as
  // well as the current value.
  for (const Case& c :
       {Case{0, 1, 0}, Case{1, 1, 1}, Case{2, 0, 0}, Case{3, 1, 0}, Case{-1, 1, 0}}) {
    Choices choices;
    choices.maskPreset = c.preset;
    const TestEffect effect(choices);
    EXPECT_EQ(effect.ParameterByName("Scope")->GetValue(), c.scope) << "preset " << c.preset;
    EXPECT_EQ(effect.ParameterByName("Mask_Source")->GetValue(), c.maskSource)
        << "preset " << c.preset;
    EXPECT_EQ(RecordByName(effect, "Scope")->defaultValue, c.scope) << "preset " << c.preset;
    EXPECT_EQ(RecordByName(effect, "Mask_Source")->defaultValue, c.maskSource)
        << "preset " << c.preset;
  }
}

TEST(SetupEffect, AutoMaterialIsClampedToTheTenMaterials) {
  for (const auto& [given, stored] :
       std::initializer_list<std::pair<int, int>>{{12, 9}, {-3, 0}, {10, 9}, {9, 9}, {0, 0}}) {
    Choices choices;
    choices.autoMaterial = given;
    EXPECT_EQ(TestEffect(choices).AutoMaterial(), stored) << given;
  }
  // The real effect asks for material 2.
  EXPECT_EQ(ZEZO_Sorvaneth().AutoMaterial(), 2);
}

TEST(SetupEffect, MainReadsFxUvWherePreAndStateKeepIuv) {
  Choices choices;
  choices.pre = true;
  choices.state = true;
  // All three functions appear in every text. In the main text, i_uv is replaced as plain text,
  // even inside the identifier xi_uv, which becomes xfxUV. The pre and state texts keep i_uv
  // untouched.
  choices.source =
      "vec4 fxPre( vec2 uv ) { vec2 xi_uv = i_uv; return vec4( xi_uv, uv ); }\n"
      "vec4 fxState( vec2 uv ) { vec2 xi_uv = i_uv; return vec4( xi_uv, uv ); }\n"
      "void main() { vec2 xi_uv = i_uv / maxUV; fragColor = srcPM( xi_uv ); }\n";
  const TestEffect effect(choices);
  const std::string& main = effect.MainText();
  EXPECT_EQ(Count(main, "vec2 xfxUV = fxUV / maxUV;"), 1u);
  EXPECT_EQ(Count(main, "vec2 xfxUV = fxUV;"), 2u);
  EXPECT_EQ(Count(main, "xi_uv"), 0u);
  for (const std::string* text : {&effect.PreSource(), &effect.StateSource()}) {
    EXPECT_EQ(Count(*text, "vec2 xi_uv = i_uv / maxUV;"), 1u);
    EXPECT_EQ(Count(*text, "vec2 xi_uv = i_uv;"), 2u);
    EXPECT_EQ(Count(*text, "fxUV /"), 0u);
    EXPECT_EQ(Count(*text, "xfxUV"), 0u);
  }
  // The pre and state texts each start with their own define line.
  EXPECT_EQ(effect.PreSource().rfind("#define FX_PRE 1\n", 0), 0u);
  EXPECT_EQ(effect.StateSource().rfind("#define FX_STATE 1\n", 0), 0u);

  // The real effect: its coordinate line reads the displaced fxUV in main only.
  const ZEZO_Sorvaneth sorvaneth;
  EXPECT_NE(sorvaneth.MainText().find("vec2 uv = fxUV / maxUV;"), std::string::npos);
  EXPECT_EQ(sorvaneth.MainText().find("vec2 uv = i_uv / maxUV;"), std::string::npos);
  EXPECT_NE(sorvaneth.PreSource().find("vec2 uv = i_uv / maxUV;"), std::string::npos);
  EXPECT_EQ(sorvaneth.PreSource().find("vec2 uv = fxUV / maxUV;"), std::string::npos);
  EXPECT_TRUE(sorvaneth.StateSource().empty());
}

// The expected shape of one common parameter. Options are expected to report 0..1 as their range
// regardless of label count.
struct CommonParam {
  const char* name;
  const char* shown;
  std::uint32_t type;
  float min;  // range only
  float max;
  float defaultValue;
  std::vector<std::string> labels;  // option only
};

TEST(CommonParameters, NamesKindsRangesLabelsDefaultsAndDisplayNamesInOrder) {
  const std::vector<CommonParam> expected = {
      {"Motion_Mode", "Motion Mode", kTypeOption, 0, 1, 0, {"No Motion", "Motion"}},
      {"Motion", "Motion", kTypeRange, 0, 1, 1, {}},
      {"Motion_Sens", "Motion Sens", kTypeRange, 0, 1, 0.6f, {}},
      {"Motion_Decay", "Motion Decay", kTypeRange, 0, 0.99f, 0.92f, {}},
      {"Studio_3D", "Studio 3D", kTypeRange, 0, 1, 0, {}},
      {"Debris", "Debris", kTypeRange, 0, 1, 0.35f, {}},
      {"Collide", "Collide", kTypeRange, 0, 1, 1, {}},
      {"Ground", "Ground", kTypeRange, 0, 1, 1, {}},
      {"Material",
       "Material",
       kTypeOption,
       0,
       1,
       0,
       {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water", "Viscous", "Gas Fire", "Light",
        "Sparks", "Sand Dust", "Digital"}},
      {"Edge_Smooth", "Edge Smooth", kTypeRange, 0, 1, 0.8f, {}},
      {"Inertia", "Inertia", kTypeRange, 0, 2, 1, {}},
      {"Scope", "Scope", kTypeOption, 0, 1, 1, {"Full Frame", "Person"}},
      {"Mask_Source", "Mask Source", kTypeOption, 0, 1, 0, {"Alpha (KivAlpha)", "Luma Key"}},
      {"Luma_Key", "Luma Key", kTypeRange, 0, 1, 0.12f, {}},
      {"Render_Scale", "Render Scale", kTypeOption, 0, 1, 0, {"Auto", "Full", "75%", "50%"}},
  };
  const ZEZO_Sorvaneth effect;
  // The effect's own parameters take indices 0 to 8, so the common block starts at 9.
  constexpr std::uint32_t kOwn = 9;
  ASSERT_EQ(effect.ParameterCount(), kOwn + expected.size());
  // Both lists are indexed alike below, so they must hold the same count.
  ASSERT_EQ(effect.Params().size(), effect.ParameterCount());

  for (std::uint32_t i = 0; i < expected.size(); ++i) {
    const CommonParam& want = expected[i];
    const std::uint32_t index = kOwn + i;
    const ffgl::ParamRecord& record = *effect.Record(index);
    SCOPED_TRACE(want.name);
    EXPECT_EQ(record.index, index);
    EXPECT_EQ(record.name, want.name);
    // Display names show each underscore as a space.
    EXPECT_EQ(record.displayName, want.shown);
    EXPECT_EQ(record.type, want.type);
    EXPECT_EQ(record.minimum, want.min);
    EXPECT_EQ(record.maximum, want.max);
    EXPECT_EQ(record.defaultValue, want.defaultValue);
    // No display-name event is pending after construction.
    EXPECT_EQ(record.eventFlags, 0u);
    EXPECT_EQ(effect.Params()[index]->GetName(), want.name);
    EXPECT_EQ(effect.Params()[index]->GetType(), want.type);
    EXPECT_EQ(effect.Params()[index]->GetValue(), want.defaultValue);
    if (want.type == kTypeOption) {
      ASSERT_EQ(record.elements.size(), want.labels.size());
      for (std::size_t k = 0; k < want.labels.size(); ++k) {
        EXPECT_EQ(record.elements[k].label, want.labels[k]);
        EXPECT_EQ(record.elements[k].value, static_cast<float>(k));
      }
    } else {
      ASSERT_EQ(record.elements.size(), 1u);
      EXPECT_EQ(record.elements[0].label, "");
      EXPECT_EQ(record.elements[0].value, 0.0f);
    }
  }
}

TEST(CommonParameters, OwnParametersAreShownWithSpacesToo) {
  const ZEZO_Sorvaneth effect;
  EXPECT_EQ(RecordByName(effect, "Volume_3D")->displayName, "Volume 3D");
  EXPECT_EQ(RecordByName(effect, "Strips")->displayName, "Strips");
  Choices choices;
  choices.ownParams = {"Edge__Glow_Amount", "_lead"};
  const TestEffect test(choices);
  // Each underscore maps to one space, a leading one included, while GetName keeps the original
  // name.
  EXPECT_EQ(RecordByName(test, "Edge__Glow_Amount")->displayName, "Edge  Glow Amount");
  EXPECT_EQ(RecordByName(test, "_lead")->displayName, " lead");
  EXPECT_EQ(test.Params()[0]->GetName(), "Edge__Glow_Amount");
}

// BuildResources walks the program table; which entries it builds, and in which order, follows
// the instance's flags.
std::vector<std::string> BuiltAtSetUp(const FXBase& effect) {
  // Filters the static program table through the instance's flags, keeping table order.
  std::vector<std::string> names;
  for (const FXBase::ProgramEntry& entry : FXBase::ProgramTable()) {
    if (effect.BuiltAtSetUp(entry)) names.emplace_back(entry.name);
  }
  return names;
}

TEST(ProgramTable, SetUpBuildsTheFlaggedProgramsInOrder) {
  // With an own Motion_Sens and a source calling inertiaD, motion and generic inertia are both
  // off. That leaves five programs: mask, blur, physics and the two stabilisation passes.
  Choices bare;  // no motion, no generic inertia, no pre, state or history
  bare.ownParams = {"Motion_Sens"};
  bare.source = "void main() { fragColor = vec4( inertiaD( i_uv ), 0.0, 1.0 ); }\n";
  EXPECT_EQ(BuiltAtSetUp(TestEffect(bare)),
            (std::vector<std::string>{"mask", "blur", "physics", "stab_input", "stab_field"}));

  // With every flag on, the instance also builds motion, state, pre, input_copy for history and
  // inertia, each at its position in the table.
  Choices all;
  all.pre = true;
  all.state = true;
  all.history = 2;
  EXPECT_EQ(BuiltAtSetUp(TestEffect(all)),
            (std::vector<std::string>{"mask", "blur", "motion", "state", "pre", "input_copy",
                                      "physics", "stab_input", "stab_field", "inertia"}));

  // The real effect builds pre, motion and inertia, but neither state nor input_copy.
  EXPECT_EQ(BuiltAtSetUp(ZEZO_Sorvaneth()),
            (std::vector<std::string>{"mask", "blur", "motion", "pre", "physics", "stab_input",
                                      "stab_field", "inertia"}));
}

TEST(ProgramTable, TextsComeFromTheInstanceForPreAndStateOnly) {
  Choices choices;
  choices.pre = true;
  choices.state = true;
  const TestEffect effect(choices);
  for (const FXBase::ProgramEntry& entry : FXBase::ProgramTable()) {
    SCOPED_TRACE(std::string(entry.name));
    const std::string fragment = effect.ProgramFragmentText(entry);
    // Only pre and state take fragment text composed from the instance's sources. Every other
    // entry uses its fixed table text, which starts with the version line after any leading
    // whitespace.
    if (entry.name == "pre") {
      EXPECT_EQ(fragment, effect.ComposeFragmentText(effect.PreSource()));
    } else if (entry.name == "state") {
      EXPECT_EQ(fragment, effect.ComposeFragmentText(effect.StateSource()));
    } else {
      EXPECT_EQ(fragment, entry.fragment);
      EXPECT_EQ(fragment.find_first_not_of(" \t\n"), fragment.find("#version 410 core"));
    }
    // Likewise, only pre and state use the effect's vertex text, and every other entry uses a
    // different one.
    const bool effectVertex = entry.name == "pre" || entry.name == "state";
    EXPECT_EQ(effect.ProgramVertexText(entry) == effect.VertexText(), effectVertex);
  }
}

}  // namespace
