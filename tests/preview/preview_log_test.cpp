// The preview's log: libav's lines, logged from several threads at once and
// each built from pieces, land in the file whole, one to a line, beside the
// preview's own lines; below the level asked for, nothing.
#include "tools/preview/preview_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace kiv::preview {
namespace {

// Before StartLog, XDG_STATE_HOME points at a folder of this test's own, so the log opens under it
// as folder_/kiv/preview.log, the file that Lines reads.
class PreviewLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps two runs of the test binary at once from sharing one
    // log file.
    folder_ = std::filesystem::temp_directory_path() /
              ("kiv_preview_log_test_" + std::to_string(::getpid()));
    ::setenv("XDG_STATE_HOME", folder_.c_str(), 1);
    std::string error;
    ASSERT_TRUE(StartLog(&error)) << error;
  }
  void TearDown() override {
    // StopLog comes first, then libav's default callback is put back, so later libav calls in the
    // same process no longer go to this log.
    StopLog();
    av_log_set_callback(av_log_default_callback);
    ::unsetenv("XDG_STATE_HOME");
    std::filesystem::remove_all(folder_);
  }
  std::vector<std::string> Lines() {
    // Both tests call StopLog before reading, so the file already holds every line that was
    // written.
    std::ifstream file(folder_ / "kiv" / "preview.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  std::filesystem::path folder_;
};

TEST_F(PreviewLogTest, LinesFromManyThreadsStayWhole) {
  // Four threads with 400 lines each give 1600 libav lines, and the LogLine call adds one more, so
  // 1601 lines are expected.
  constexpr int kThreads = 4, kLines = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        // As a decoder does: one line in three calls.
        av_log(nullptr, AV_LOG_ERROR, "thread %d ", t);
        av_log(nullptr, AV_LOG_ERROR, "line %d ", i);
        av_log(nullptr, AV_LOG_ERROR, "of thread %d\n", t);
      }
    });
  }
  // Every thread is joined before LogLine, so the preview's own line must be the last one in the
  // file.
  for (std::thread& thread : threads) thread.join();
  LogLine("kiv-preview: error: cannot decode 'clip.mov'");
  StopLog();

  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines + 1));
  // Each line starts with an HH:MM:SS time; groups 1 and 3 are the thread number from the first
  // and last piece, and group 2 is the line number.
  const std::regex whole(R"(\d\d:\d\d:\d\d thread (\d) line (\d+) of thread (\d))");
  std::set<std::pair<int, int>> seen;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines[i], parts, whole)) << "a broken line: " << lines[i];
    ASSERT_EQ(parts[1], parts[3]) << "pieces of two threads in one line: " << lines[i];
    // The line count is already exact, so 1600 distinct (thread, line) pairs rule out both a lost
    // line and a doubled one.
    seen.insert({std::stoi(parts[1]), std::stoi(parts[2])});
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines)) << "lines lost or doubled";
  EXPECT_TRUE(std::regex_match(
      lines.back(), std::regex(R"(\d\d:\d\d:\d\d kiv-preview: error: cannot decode 'clip.mov')")))
      << lines.back();
}

// The error and the warning are kept, in that order; the information and detail lines below
// warning level write nothing.
TEST_F(PreviewLogTest, KeepsWarningsAndWorseOnly) {
  av_log(nullptr, AV_LOG_ERROR, "an error\n");
  av_log(nullptr, AV_LOG_WARNING, "a warning\n");
  av_log(nullptr, AV_LOG_INFO, "some information\n");
  av_log(nullptr, AV_LOG_DEBUG, "a detail\n");
  StopLog();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("an error"), std::string::npos);
  EXPECT_NE(lines[1].find("a warning"), std::string::npos);
}

}  // namespace
}  // namespace kiv::preview
