// The frame log's shared switch: "FX_PERF", the "perf_on" marker in the candidate folders, the
// folder "perf.log" goes to, and when the switch looks again. Real files in a temporary home;
// the monotonic time is passed in.
#include "framework/frame_log_switch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using kiv::perf::FrameLogSwitch;

// A home with an XDG documents folder "Docs" and the plain "Documents" folder, each with
// its KivFX folder.
class FrameLogSwitchTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("kiv_switch_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(Home() / ".config");
    std::ofstream(Home() / ".config" / "user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    fs::create_directories(Home() / "Docs" / "KivFX");
    fs::create_directories(Home() / "Documents" / "KivFX");
    env_.Set("HOME", Home().string());
    env_.Set("XDG_CONFIG_HOME", std::nullopt);
    env_.Set("FX_PERF", std::nullopt);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Home() const { return root_ / "home"; }
  std::string Xdg() const { return (Home() / "Docs" / "KivFX").string() + "/"; }
  std::string Plain() const { return (Home() / "Documents" / "KivFX").string() + "/"; }
  static void Touch(const std::string& path) { std::ofstream(path) << ""; }

  fs::path root_;
  kiv::test::ScopedEnv env_;
};

TEST_F(FrameLogSwitchTest, CandidatesAreTheXdgThenTheHomeDocumentsFolder) {
  FrameLogSwitch shared;
  shared.CheckIfDue(100.0);
  EXPECT_EQ(shared.Candidates(), (std::vector<std::string>{Xdg(), Plain()}));
}

TEST_F(FrameLogSwitchTest, XdgConfigHomeIsPreferredForTheUserDirsFile) {
  fs::create_directories(root_ / "config");
  std::ofstream(root_ / "config" / "user-dirs.dirs")
      << "XDG_DOCUMENTS_DIR=\"" << (root_ / "elsewhere").string() << "\"\n";
  env_.Set("XDG_CONFIG_HOME", (root_ / "config").string());
  FrameLogSwitch shared;
  shared.CheckIfDue(100.0);
  EXPECT_EQ(shared.Candidates(),
            (std::vector<std::string>{(root_ / "elsewhere" / "KivFX").string() + "/", Plain()}));
}

struct SwitchCase {
  const char* name;
  bool perfVariable;
  const char* markerInXdg;  // the marker file's name there, or nullptr
  const char* markerInPlain;
  bool enabled;
  int folder;  // -1 none, 0 the XDG folder, 1 the plain one
};

TEST_F(FrameLogSwitchTest, VariableAndMarkersChooseTheFolder) {
  const SwitchCase cases[] = {
      {"nothing", false, nullptr, nullptr, false, -1},
      {"a marker in the first folder", false, "perf_on", nullptr, true, 0},
      {"a marker in the second folder only", false, nullptr, "perf_on", true, 1},
      {"markers in both: the first", false, "perf_on", "perf_on", true, 0},
      {"FX_PERF alone: the first folder", true, nullptr, nullptr, true, 0},
      {"FX_PERF and a marker in the second folder only: the second", true, nullptr, "perf_on", true,
       1},
      // What Windows Explorer makes of a new text file named "perf_on".
      {"perf_on.txt in the first folder", false, "perf_on.txt", nullptr, true, 0},
      {"perf_on.txt in the second folder only", false, nullptr, "perf_on.txt", true, 1},
      {"another extension is no marker", false, "perf_on.log", "perf_onx", false, -1},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& folder : {Xdg(), Plain()}) {
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove(entry);
    }
    if (c.markerInXdg) Touch(Xdg() + c.markerInXdg);
    if (c.markerInPlain) Touch(Plain() + c.markerInPlain);
    kiv::test::ScopedEnv perf;
    perf.Set("FX_PERF", c.perfVariable ? std::optional<std::string>("") : std::nullopt);
    FrameLogSwitch shared;
    shared.CheckIfDue(100.0);
    EXPECT_EQ(shared.Enabled(), c.enabled);
    const std::string expected = c.folder < 0 ? "" : c.folder == 0 ? Xdg() : Plain();
    EXPECT_EQ(shared.Folder(), expected);
  }
}

TEST_F(FrameLogSwitchTest, LooksAgainEveryThreeSeconds) {
  FrameLogSwitch shared;
  shared.CheckIfDue(100.0);
  EXPECT_FALSE(shared.Enabled());
  Touch(Xdg() + "perf_on");
  shared.CheckIfDue(102.9);
  EXPECT_FALSE(shared.Enabled()) << "not due before 103";
  shared.CheckIfDue(103.0);
  EXPECT_TRUE(shared.Enabled());
  fs::remove(Xdg() + "perf_on");
  shared.CheckIfDue(105.9);
  EXPECT_TRUE(shared.Enabled()) << "the last result stands until 106";
  shared.CheckIfDue(106.0);
  EXPECT_FALSE(shared.Enabled());
}

TEST_F(FrameLogSwitchTest, ClockGoingBackMoreThanTenSecondsChecksAtOnce) {
  FrameLogSwitch shared;
  shared.CheckIfDue(100.0);  // next check at 103
  Touch(Xdg() + "perf_on");
  shared.CheckIfDue(93.0);
  EXPECT_FALSE(shared.Enabled()) << "103 is only 10 s ahead of 93";
  shared.CheckIfDue(92.9);
  EXPECT_TRUE(shared.Enabled());
}

TEST_F(FrameLogSwitchTest, WithoutCandidatesTheWorkingDirectoryThenTheListIsMadeAgain) {
  env_.Set("HOME", std::nullopt);
  kiv::test::ScopedEnv perf;
  perf.Set("FX_PERF", "1");
  FrameLogSwitch shared;
  shared.CheckIfDue(100.0);
  EXPECT_TRUE(shared.Enabled());
  EXPECT_EQ(shared.Folder(), "") << "the bare file name, in the working directory";
  EXPECT_TRUE(shared.Candidates().empty());

  // The empty list is made again at the next check; the documents folder of the system is
  // not asked for a second time.
  env_.Set("HOME", Home().string());
  shared.CheckIfDue(103.0);
  EXPECT_EQ(shared.Candidates(), (std::vector<std::string>{Plain()}));
  EXPECT_EQ(shared.Folder(), Plain());
}

}  // namespace
