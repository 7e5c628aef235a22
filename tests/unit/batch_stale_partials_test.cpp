// Partial files of kiv-render: their names, and which of them a rerun of a
// bank may remove.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/batch/stale_partials.h"
#include "tools/render/output_transaction.h"

namespace kiv::batch {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;

TEST(PartialName, CarriesTheFinalNameTheMachineAndThePid) {
  const std::string path = render::PartialPath("/bank/out/a.b.mov", "node-7.farm", 4321, 1);
  EXPECT_EQ(path, "/bank/out/.a.b.mov.kiv-partial-node-7.farm-4321-1");
  render::PartialName name;
  ASSERT_TRUE(render::ParsePartialName(fs::path(path).filename().string(), &name));
  EXPECT_EQ(name.finalName, "a.b.mov");
  EXPECT_EQ(name.host, "node-7.farm");
  EXPECT_EQ(name.pid, 4321);

  // Older renders named no machine.
  ASSERT_TRUE(render::ParsePartialName(".a.mov.kiv-partial-99-0", &name));
  EXPECT_EQ(name.finalName, "a.mov");
  EXPECT_EQ(name.host, "");
  EXPECT_EQ(name.pid, 99);

  for (const char* other :
       {"a.mov", ".a.mov.kiv-job", ".a.mov.kiv-partial-", ".a.mov.kiv-partial-x-1",
        ".a.mov.kiv-partial-host-x-1", "a.mov.kiv-partial-host-1-0"}) {
    EXPECT_FALSE(render::ParsePartialName(other, &name)) << other;
  }
}

class StalePartialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kiv_partials_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A partial file of out.mov, last written `age` ago.
  std::string Partial(const std::string& host, long pid, hours age = hours(0)) {
    const std::string path =
        render::PartialPath((folder_ / "out.mov").string(), host, pid, staged_++);
    std::ofstream(path) << "half a clip";
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    return path;
  }

  fs::path folder_;
  int staged_ = 0;
};

// A PID that no process holds: a child's, once it has been reaped.
long GonePid() {
  const pid_t child = ::fork();
  if (child == 0) _exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(StalePartialTest, JudgesPidsOfThisMachineAndAgeOfOthers) {
  const std::string here = render::HostName();
  struct Case {
    const char* what;
    std::string path;
    bool stale;
  } cases[] = {
      {"this machine, writer gone", Partial(here, GonePid()), true},
      {"this machine, writer running", Partial(here, ::getpid()), false},
      // The PID now belongs to a process younger than the file: not its writer.
      {"this machine, PID taken since", Partial(here, ::getpid(), hours(24 * 365)), true},
      {"another machine, fresh", Partial("elsewhere", GonePid()), false},
      {"another machine, quiet for most of a day", Partial("elsewhere", 7, hours(23)), false},
      {"another machine, quiet for two days", Partial("faraway", 7, hours(48)), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsStalePartial(c.path, here), c.stale) << c.what;

  // Only the bank's own outputs' partial files, only the stale ones.
  const std::string mine = Partial(here, GonePid());
  const std::string unrelated = (folder_ / ".other.mov.kiv-partial-x-1-0").string();
  std::ofstream(unrelated) << "";
  fs::last_write_time(unrelated, fs::file_time_type::clock::now() - hours(100));
  const std::vector<std::string> removed =
      RemoveStalePartials({(folder_ / "out.mov").string()}, here);
  EXPECT_EQ(removed.size(), 4u);
  EXPECT_FALSE(fs::exists(mine));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.path), !c.stale) << c.what;
  EXPECT_TRUE(fs::exists(unrelated));
}

}  // namespace
}  // namespace kiv::batch
