/*
 * Tests where the tools look for their plug-in and their looks, using a scratch root named after
 * the process id. DefaultPluginPath prefers Kiv_Sorvaneth.so beside the program over the installed
 * one in lib/x86_64-linux-gnu/kiv. When neither exists it returns the path beside the program.
 * LooksFolder prefers the installed share/kiv/looks over the source tree's folder, and returns an
 * empty path when neither holds a look.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tools/presets/tool_files.h"

namespace kiv::presets {
namespace {

namespace fs = std::filesystem;

// A scratch prefix holding the files a case asks for, removed afterwards.
class ToolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kiv_tool_files_" + std::to_string(::getpid()));
    // Clears anything left under the same name before building usr/bin, so old files cannot change
    // the results.
    fs::remove_all(root_);
    fs::create_directories(root_ / "usr/bin");
  }
  void TearDown() override { fs::remove_all(root_); }

  void MakeFile(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }

  fs::path root_;
};

// Where the Debian package puts the plug-in: /usr/lib/x86_64-linux-gnu/kiv, with the tools
// in /usr/bin. A build tree has it beside the tools.
TEST_F(ToolFilesTest, ThePlugInBesideTheProgramElseTheInstalledOne) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    const char* expected;
  };
  const Case cases[] = {
      {"build tree", {"usr/bin/Kiv_Sorvaneth.so"}, "usr/bin/Kiv_Sorvaneth.so"},
      {"installed",
       {"usr/lib/x86_64-linux-gnu/kiv/Kiv_Sorvaneth.so"},
       "usr/lib/x86_64-linux-gnu/kiv/Kiv_Sorvaneth.so"},
      {"both: the one beside wins",
       {"usr/bin/Kiv_Sorvaneth.so", "usr/lib/x86_64-linux-gnu/kiv/Kiv_Sorvaneth.so"},
       "usr/bin/Kiv_Sorvaneth.so"},
      {"another folder is not looked in",
       {"usr/lib/kiv/Kiv_Sorvaneth.so"},
       "usr/bin/Kiv_Sorvaneth.so"},
      {"none: the error names the one beside", {}, "usr/bin/Kiv_Sorvaneth.so"},
  };
  for (const Case& c : cases) {
    // TEST_F runs SetUp only once per test, so it is called again here to start each case from an
    // empty root.
    SetUp();
    for (const std::string& file : c.files) MakeFile(file);
    EXPECT_EQ(DefaultPluginPath(root_ / "usr/bin"), root_ / c.expected) << c.name;
  }
}

TEST_F(ToolFilesTest, TheInstalledLooksElseTheSourceTreeOnes) {
  const fs::path source = root_ / "src/looks";
  // Neither folder exists yet, so the result is an empty path.
  EXPECT_EQ(LooksFolder(root_ / "usr/bin", source), fs::path()) << "neither is there";
  MakeFile("src/looks/paper.json");
  EXPECT_EQ(LooksFolder(root_ / "usr/bin", source), source);
  MakeFile("usr/share/kiv/looks/paper.json");
  EXPECT_EQ(LooksFolder(root_ / "usr/bin", source), root_ / "usr/share/kiv/looks");
}

}  // namespace
}  // namespace kiv::presets
