// The tap on standard error that reads the plug-in's pass-timer lines: every
// byte still reaches the real standard error, and the latest line's stage
// times are there to show.
#include "tools/preview/stage_times.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace kiv::preview {
namespace {

constexpr const char* kLine =
    "passes ms: stab 0.125 fields 4.500 hist 0.000 pre 1.250 state 0.000 main 7.750 blit 0.000 "
    "debris 0.000\n";

// Standard error goes to a file for the test's length; the tap is set up on top.
class StageTimesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stderr);
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    real_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  void TearDown() override {
    std::fflush(stderr);
    ::dup2(real_, STDERR_FILENO);
    ::close(real_);
    std::fclose(file_);
  }
  std::string Written() {
    std::fflush(stderr);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
      text.append(buffer, n);
    return text;
  }

  std::FILE* file_ = nullptr;
  int real_ = -1;
};

TEST_F(StageTimesTest, EveryByteStillReachesStandardError) {
  {
    std::string error;
    auto tap = StageTimesTap::Start(&error);
    ASSERT_TRUE(tap) << error;
    std::fputs("kiv-preview: warning: before\n", stderr);
    std::fputs(kLine, stderr);
    std::fputs("a last line without its end", stderr);
  }
  EXPECT_EQ(Written(),
            std::string("kiv-preview: warning: before\n") + kLine + "a last line without its end");
}

TEST_F(StageTimesTest, TheLatestPassTimerLineIsRead) {
  std::string error;
  auto tap = StageTimesTap::Start(&error);
  ASSERT_TRUE(tap) << error;
  std::fputs("passes ms: stab 9 fields 9 hist 9 pre 9 state 9 main 9 blit 9 debris 9\n", stderr);
  std::fputs("something else\n", stderr);
  std::fputs(kLine, stderr);
  std::fflush(stderr);
  for (int i = 0; i < 200 && tap->LinesRead() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(tap->LinesRead(), 2u);
  const StageTimes times = tap->Latest();
  const char* names[] = {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"};
  const double milliseconds[] = {0.125, 4.5, 0.0, 1.25, 0.0, 7.75, 0.0, 0.0};
  ASSERT_EQ(times.stages.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(times.stages[i].first, names[i]);
    EXPECT_EQ(times.stages[i].second, milliseconds[i]) << names[i];
  }
}

}  // namespace
}  // namespace kiv::preview
