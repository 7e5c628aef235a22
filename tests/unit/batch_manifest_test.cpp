#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/batch/bank_manifest.h"

namespace kiv::batch {
namespace {

namespace fs = std::filesystem;

// A folder of its own with empty stand-ins for pictures and clips: the
// manifest looks at names, never at what the files hold.
class BatchManifestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so tests never share files; remove_all clears
    // what an earlier run left.
    folder_ = fs::temp_directory_path() /
              ("kiv_bank_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    // clips/ mixes two media with a text file and a hidden file that must be skipped. other/a.png
    // shares its stem with clips/a.mp4 for the two-jobs-one-name case, and empty/ holds only a
    // readme.
    for (const char* name : {"clips/b.mov", "clips/a.mp4", "clips/notes.txt", "clips/.hidden.mov",
                             "stills/x.png", "other/a.png", "empty/readme.md"}) {
      Write(name, "");
    }
    // A real preset file, since a preset that does not exist is refused.
    Write("grey.json", R"({"parameters": {"Tear": 0.8}, "render": {"fps": 25}})");
  }
  void TearDown() override { fs::remove_all(folder_); }

  void Write(const std::string& name, const std::string& text) {
    fs::create_directories((folder_ / name).parent_path());
    std::ofstream(folder_ / name) << text;
  }

  bool Read(const std::string& manifest, BankManifest* bank, std::string* error) {
    Write("bank.json", manifest);
    return ReadBankManifest((folder_ / "bank.json").string(), bank, error);
  }

  // Expected paths are absolute under folder_, because names in the manifest are read from the
  // manifest's own folder and not the working directory.
  std::string At(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

// "looks" may be a single string. {look} takes the look's name or the preset file's stem ("grey"),
// and the file name drops the ":hap-q" codec while the output keeps it.
TEST_F(BatchManifestTest, EveryInputWithEveryLookThenEveryPreset) {
  BankManifest bank;
  std::string error;
  ASSERT_TRUE(Read(R"({"inputs": ["clips/", "stills/*.png"], "looks": "paper",
                       "presets": ["grey.json"], "output": "bank/{input}_{look}.mov:hap-q",
                       "render": {"size": "64x36", "frames": 3}})",
                   &bank, &error))
      << error;
  // The folder's pictures and clips in name order (not its text file or hidden
  // file), then the glob's.
  const std::vector<std::vector<std::string>> expected = {
      {"clips/a.mp4", "paper", "", "bank/a_paper.mov"},
      {"clips/a.mp4", "", "grey.json", "bank/a_grey.mov"},
      {"clips/b.mov", "paper", "", "bank/b_paper.mov"},
      {"clips/b.mov", "", "grey.json", "bank/b_grey.mov"},
      {"stills/x.png", "paper", "", "bank/x_paper.mov"},
      {"stills/x.png", "", "grey.json", "bank/x_grey.mov"},
  };
  ASSERT_EQ(bank.jobs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const BankJob& job = bank.jobs[i];
    EXPECT_EQ(job.input, At(expected[i][0]));
    EXPECT_EQ(job.look, expected[i][1]);
    EXPECT_EQ(job.preset, expected[i][2].empty() ? "" : At(expected[i][2]));
    EXPECT_EQ(job.file, At(expected[i][3]));
    EXPECT_EQ(job.output, At(expected[i][3]) + ":hap-q");
  }
  // Arguments run: input, then --look or --preset, then the render settings as options, then -o
  // and the output with its codec.
  EXPECT_EQ(bank.jobs[0].arguments,
            (std::vector<std::string>{At("clips/a.mp4"), "--look", "paper", "--size", "64x36",
                                      "--frames", "3", "-o", At("bank/a_paper.mov") + ":hap-q"}));
  EXPECT_EQ(bank.jobs[1].arguments[1], "--preset");
  EXPECT_EQ(bank.jobs[1].arguments[2], At("grey.json"));
}

// Every case must fail with its message somewhere in the error and the path plus ": " at its
// start. "look" is refused as an unknown key, not read as "looks". Outputs that would clash are
// refused with "a name of its own": with no {input}, every job writes the same name, and with two
// looks but no {look}, each input's two jobs write the same name.
TEST_F(BatchManifestTest, RefusesBanksItCannotRunNamingTheProblem) {
  struct Case {
    const char* manifest;
    const char* message;
  } cases[] = {
      {"[1]", "a manifest is a JSON object"},
      {R"({"inputs": "clips/", "output": "o/{input}.mov", "look": "paper"})", "unknown key 'look'"},
      {R"({"output": "o/{input}.mov"})", "\"inputs\" must name files"},
      {R"({"inputs": "empty/", "output": "o/{input}.mov"})", "'empty/' holds no picture or clip"},
      {R"({"inputs": "none/*.mov", "output": "o/{input}.mov"})", "no input matches 'none/*.mov'"},
      {R"({"inputs": "clips/", "looks": ["dusk"], "output": "o/{input}.mov"})", "dusk"},
      {R"({"inputs": "clips/", "presets": "missing.json", "output": "o/{input}.mov"})",
       "missing.json"},
      {R"({"inputs": "clips/", "output": "o/{input}.mov", "render": {"crf": 99}})",
       "bad \"crf\" 99"},
      {R"({"inputs": "clips/"})", "\"output\" must be a name pattern"},
      {R"({"inputs": "clips/", "output": "o/all.mov"})", "a name of its own"},
      {R"({"inputs": "clips/", "looks": ["paper", "colour"], "output": "o/{input}.mov"})",
       "a name of its own"},
      {R"({"inputs": "clips/", "output": "o/{input}_{take}.mov"})", "it takes {input} and {look}"},
      {R"({"inputs": "clips/", "output": "o/{input}_%04d.png"})", "not a sequence"},
      // A codec its container does not hold, or none we know.
      {R"({"inputs": "clips/", "output": "o/{input}.mp4:prores"})",
       "is written in .mov files, not .mp4"},
      {R"({"inputs": "clips/", "output": "o/{input}.mov:hapq"})", "unknown codec 'hapq'"},
      {R"({"inputs": "clips/", "output": "o/{input}.avi"})", "unsupported output"},
      // Two inputs of the same name in different folders.
      {R"({"inputs": ["clips/a.mp4", "other/a.png"], "output": "o/{input}.mov"})",
       "two jobs write"},
  };
  for (const Case& c : cases) {
    BankManifest bank;
    std::string error;
    EXPECT_FALSE(Read(c.manifest, &bank, &error)) << c.manifest;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << "'" << error << "' lacks '" << c.message << "'";
    // rfind with position 0 is a starts-with test: it can only match at the very beginning.
    EXPECT_EQ(error.rfind(At("bank.json") + ": ", 0), 0u) << error;
  }
}

// A syntax error is placed by line and column, with the parser's reason.
TEST_F(BatchManifestTest, BadJsonNamesLineColumnAndReason) {
  struct Case {
    const char* manifest;
    const char* message;
  } cases[] = {
      {"{\n  \"inputs\": \"clips/\",\n  \"output\": \"o/{input}.mov\"\n  \"looks\": 1\n}",
       ":4:9: bad JSON: syntax error while parsing object - unexpected string literal; expected "
       "'}'"},
      {"{\"inputs\": \"clips/\",}", ":1:21: bad JSON: syntax error while parsing object key"},
      {"{\n\n  \"inputs\": tru\n}",
       ":3:16: bad JSON: syntax error while parsing value - invalid literal"},
      {"", ":1:1: bad JSON: syntax error while parsing value - unexpected end of input"},
  };
  for (const Case& c : cases) {
    BankManifest bank;
    std::string error;
    EXPECT_FALSE(Read(c.manifest, &bank, &error));
    EXPECT_EQ(error.rfind(At("bank.json") + c.message, 0), 0u) << error;
  }
}

}  // namespace
}  // namespace kiv::batch
