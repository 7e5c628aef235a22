// What the preview hands to kiv-render reaches it whole: a saved preset read
// by kiv-render --preset, and the copied command line read by kiv-render's own
// parser, give the renderer the very values and settings of the panel.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wordexp.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/gl_test_env.h"
#include "tools/preview/panel_model.h"
#include "tools/preview/preset_file.h"
#include "tools/preview/render_command.h"
#include "tools/render/cli_options.h"
#include "tools/render/parameter_plan.h"

namespace kiv::preview {
namespace {

using test::Context;
using test::Plugin;

// SetUp builds the panel model from the real plug-in's table, makes a folder of this process's own
// and tunes a look together with render settings, which every test then hands over.
class RenderHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Context();
    std::string error;
    auto instance = host::PluginInstance::Create(Plugin(), 64, 36, &error);
    ASSERT_TRUE(instance) << error;
    table_ = Plugin().Parameters(instance->Handle());
    model_ = std::make_unique<PanelModel>(table_);
    folder_ = std::filesystem::temp_directory_path() /
              ("kiv_preview_handover_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // A look the way a user tunes one: sliders at their ends and in between
    // (0.1 has no exact float), an option by its label, a value off the range.
    Move("Strips", model_->Widgets()[Position("Strips")].maximum);
    Move("Tear", 0.1f);
    Move("Mono", 0.0f);
    Move("Slide", 1.0f / 3.0f);
    Move("Speed", 1.75f);  // outside 0 .. 1: sent as is
    // Choose takes the option's index: option 2 of Material and option 1 of Render_Scale.
    model_->Choose(Position("Material"), 2);
    model_->Choose(Position("Render_Scale"), 1);
    // The BPM has a fractional part, so a handover that rounded it to a whole number would fail
    // ExpectSettingsArrived.
    chosen_.bpm = 97.5;
    chosen_.fps = presets::FrameRate{25, 1};
    chosen_.size = presets::FrameSize{320, 180};
    chosen_.background = presets::Colour{0x30, 0x60, 0xA0};
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::size_t Position(const std::string& name) const {
    return static_cast<std::size_t>(presets::FindParameter(table_, name));
  }
  void Move(const std::string& name, float value) { model_->Set(Position(name), value); }

  // kiv-render's parse of a command line and the values it then sends.
  std::vector<float> RenderValues(const std::vector<std::string>& arguments,
                                  render::RenderOptions* options) {
    // argv points into the strings of arguments, which live for the whole call, so the pointers
    // stay valid through the parse.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    // The parse must come back as kRun; PlanParameters then turns the options into one value per
    // table entry, and these are the values the renderer would send.
    const render::ParseResult parsed =
        render::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
    EXPECT_EQ(parsed.status, render::ParseStatus::kRun) << parsed.text;
    render::ParameterPlan plan;
    render::Failure failure;
    EXPECT_TRUE(render::PlanParameters(*options, table_, &plan, &failure)) << failure.message;
    return plan.values;
  }

  // These checks match the settings set on chosen_ in SetUp.
  void ExpectSettingsArrived(const render::RenderOptions& options) {
    EXPECT_EQ(options.bpm, 97.5);
    ASSERT_TRUE(options.fps);
    EXPECT_EQ(options.fps->numerator, 25);
    EXPECT_EQ(options.fps->denominator, 1);
    ASSERT_TRUE(options.size);
    EXPECT_EQ(options.size->width, 320);
    EXPECT_EQ(options.size->height, 180);
    EXPECT_TRUE(options.background == (presets::Colour{0x30, 0x60, 0xA0}));
  }

  presets::ParameterTable table_;
  std::unique_ptr<PanelModel> model_;
  presets::RenderSettings chosen_;
  std::filesystem::path folder_;
};

TEST_F(RenderHandoverTest, ASavedPresetGivesKivRenderThePanelsValues) {
  const std::string path = (folder_ / "look.json").string();
  std::string error;
  ASSERT_TRUE(SavePresetFile(path, table_, model_->Values(), chosen_, "tuned live", &error))
      << error;
  render::RenderOptions options;
  const std::vector<float> values = RenderValues(
      {"kiv-render", "--preset", path, "-o", (folder_ / "out.png").string()}, &options);
  // The comparison is exact, so values such as 0.1 and 1/3 must pass through the preset file bit
  // for bit.
  ASSERT_EQ(values.size(), model_->Values().size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i], model_->Values()[i]) << table_[i].name;
  }
  ExpectSettingsArrived(options);
}

TEST_F(RenderHandoverTest, TheCopiedCommandGivesKivRenderThePanelsValues) {
  // A name with a space and a quote, and one that starts like an option.
  for (const std::string input : {"my clip's take.mov", "-odd.mov"}) {
    RenderCommandFacts facts;
    facts.input = (folder_ / input).string();
    // A name starting with '-' is kept relative, so the command has to stop kiv-render from
    // reading it as an option.
    if (input[0] == '-') facts.input = input;
    facts.plugin = (folder_ / "another build" / "Kiv_Sorvaneth.so").string();
    const std::string command = RenderCommandLine(facts, table_, model_->Values(), chosen_);
    wordexp_t words;
    // wordexp splits the text as a POSIX shell would; WRDE_NOCMD makes command substitution an
    // error and WRDE_UNDEF does the same for undefined variables, so the quoting must hold up
    // against both.
    ASSERT_EQ(::wordexp(command.c_str(), &words, WRDE_NOCMD | WRDE_UNDEF), 0) << command;
    // The words are copied before wordfree releases we_wordv.
    std::vector<std::string> arguments(words.we_wordv, words.we_wordv + words.we_wordc);
    ::wordfree(&words);
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(arguments[0], "kiv-render");
    render::RenderOptions options;
    const std::vector<float> values = RenderValues(arguments, &options);
    EXPECT_EQ(std::filesystem::path(options.input).filename(),
              std::filesystem::path(facts.input).filename())
        << command;
    EXPECT_EQ(options.plugin, facts.plugin) << command;
    ASSERT_EQ(values.size(), model_->Values().size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(values[i], model_->Values()[i]) << table_[i].name << " in " << command;
    }
    ExpectSettingsArrived(options);
    ASSERT_EQ(options.outputs.size(), 1u);
    // With no output given, the command's single output is DefaultRenderOutput for the input,
    // called with false.
    EXPECT_EQ(options.outputs[0].path, DefaultRenderOutput(facts.input, false));
  }
}

TEST_F(RenderHandoverTest, TheWebcamIsLeftOutOfTheCommand) {
  RenderCommandFacts facts;
  facts.input = "/dev/video0";
  facts.inputIsWebcam = true;
  const std::string command = RenderCommandLine(facts, table_, model_->Values(), chosen_);
  EXPECT_EQ(command.find("/dev/video0"), std::string::npos) << command;
  // With the webcam left out, the output falls back to kiv_preview.mov.
  EXPECT_NE(command.find("-o kiv_preview.mov"), std::string::npos) << command;
}

TEST_F(RenderHandoverTest, AFailedSaveLeavesThePresetThatWasThere) {
  const std::string path = (folder_ / "keep.json").string();
  std::string error;
  ASSERT_TRUE(SavePresetFile(path, table_, model_->Values(), chosen_, "", &error)) << error;
  std::ifstream before(path);
  // The whole first save is read into a string, which the file must still match after the failed
  // save.
  const std::string kept((std::istreambuf_iterator<char>(before)), {});
  // A folder where the temporary file would go makes the write fail.
  std::filesystem::create_directory(path + ".kiv-partial");
  // Strips is changed so that a write that did get through would differ from the kept text.
  model_->Set(Position("Strips"), 2.0f);
  EXPECT_FALSE(SavePresetFile(path, table_, model_->Values(), chosen_, "", &error));
  // The error names the preset file.
  EXPECT_NE(error.find("keep.json"), std::string::npos) << error;
  std::ifstream after(path);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), kept);
  // And a preset is a .json file.
  EXPECT_FALSE(SavePresetFile((folder_ / "look.txt").string(), table_, model_->Values(), chosen_,
                              "", &error));
  // A path without .json is refused and the error says so; nothing is created at that path.
  EXPECT_NE(error.find(".json"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "look.txt"));
}

}  // namespace
}  // namespace kiv::preview
