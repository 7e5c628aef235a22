// A recording in the background: the program runs on a terminal of its own, so
// a progress bar drawn with carriage returns reaches the status area line by
// line, its exit code comes back, and Stop interrupts it as Ctrl+C would.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tools/preview/record_job.h"

namespace kiv::preview {
namespace {

void WaitForEnd(const RecordJob& job) {
  while (!job.ExitCode()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(RecordJobTest, AProgressBarOnATerminalIsReadLineByLine) {
  // The program draws on a terminal only, as kiv-render's progress bar does.
  const std::string script =
      "[ -t 2 ] || { echo 'not a terminal' >&2; exit 9; }; "
      "printf '\\r[#   ] 1/4 frames' >&2; sleep 0.2; "
      "printf '\\r[####] 4/4 frames' >&2; sleep 0.2; "
      "printf '\\r                 \\r4 frames in 0.4 s\\n' >&2; exit 3";
  RecordJob job;
  std::string error;
  ASSERT_TRUE(job.Start({"/bin/sh", "-c", script}, &error)) << error;
  std::vector<std::string> seen;
  while (!job.ExitCode()) {
    const std::string line = job.LastLine();
    if (!line.empty() && (seen.empty() || seen.back() != line)) seen.push_back(line);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(*job.ExitCode(), 3);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "[#   ] 1/4 frames");
  EXPECT_EQ(job.LastLine(), "4 frames in 0.4 s");
  EXPECT_EQ(job.Lines(), std::vector<std::string>{"4 frames in 0.4 s"});
  EXPECT_FALSE(job.Running());
}

TEST(RecordJobTest, StopInterruptsAsCtrlCWould) {
  RecordJob job;
  std::string error;
  ASSERT_TRUE(
      job.Start({"/bin/sh", "-c", "trap 'exit 130' INT; while :; do sleep 0.05; done"}, &error))
      << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(job.Running());
  job.Stop();
  WaitForEnd(job);
  EXPECT_EQ(*job.ExitCode(), 130);
}

TEST(RecordJobTest, AProgramThatIsNotThereEndsWith127) {
  RecordJob job;
  std::string error;
  ASSERT_TRUE(job.Start({"/nonexistent/kiv-render"}, &error)) << error;
  WaitForEnd(job);
  EXPECT_EQ(*job.ExitCode(), 127);
}

TEST(RecordJobTest, TheArgumentsRenderThePresetForTheLengthChosen) {
  EXPECT_EQ(
      RecordArguments("kiv-render", "clip.mov", "/opt/fx/other.so", "/tmp/r.json", 4.5, "take.mp4"),
      (std::vector<std::string>{"kiv-render", "clip.mov", "--plugin", "/opt/fx/other.so",
                                "--preset", "/tmp/r.json", "--duration", "4.5", "-o", "take.mp4"}));
  // The demo subject and the bundled plug-in: kiv-render's defaults.
  EXPECT_EQ(RecordArguments("kiv-render", "", "", "p.json", 2.0, "t.mov"),
            (std::vector<std::string>{"kiv-render", "--preset", "p.json", "--duration", "2", "-o",
                                      "t.mov"}));
}

}  // namespace
}  // namespace kiv::preview
