// The frame log of an instance, through the frame pipeline of a directly linked effect: the
// "perf_on" marker switching it on and off within its times, the lines of "perf.log", two
// instances writing to one file, "FX_PERF" and the folders, and the timestamp queries'
// lifetime. Time is the test clock; each frame's CPU time is made by moving the clock while
// the frame runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "perf/perf_test_env.h"
#include "support/pipeline_harness.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using kiv::test::DirectInstance;
using kiv::test::Home;
using kiv::test::TestClock;

// A viewport whose field set is the smallest one (480 x 16), so frames are cheap.
constexpr int kWidth = 240, kHeight = 8;

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));  // a line without its line feed
      break;
    }
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

std::string Marker(const std::string& folder) { return folder + "perf_on"; }
std::string Log(const std::string& folder) { return folder + "perf.log"; }

// The date and time a line begins with: the local wall clock now, give or take a second.
bool IsLocalTimeNow(const std::string& stamp) {
  const std::time_t now = std::time(nullptr);
  for (std::time_t t : {now, now - 1, now - 2}) {
    char text[32];
    std::tm local{};
    localtime_r(&t, &local);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    if (stamp == text) return true;
  }
  return false;
}

class FrameLog : public testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& folder : {Home().xdgFolder, Home().plainFolder}) {
      fs::remove(Marker(folder));
      fs::remove(Log(folder));
    }
    start_ = TestClock::NewDay();
    input_.Upload(kiv::test::Picture(kWidth, kHeight, [](int x, int) {
      return kiv::test::Pixel{0.2f, 0.5f, 0.8f, x < kWidth / 2 ? 1.0f : 0.0f};
    }));
  }
  void TearDown() override {
    for (const std::string& folder : {Home().xdgFolder, Home().plainFolder}) {
      fs::remove(Marker(folder));
      fs::remove(Log(folder));
    }
  }

  // One frame starting at test time `at`, taking `cpuSeconds` of it.
  void FrameAt(DirectInstance& instance, double at, double cpuSeconds = 0.001) {
    TestClock::now = at;
    instance.Effect().onHook = [cpuSeconds](const char* hook) {
      if (std::string(hook) == "before") TestClock::now += cpuSeconds;
    };
    ASSERT_EQ(instance.Frame(input_, at - start_), ffgl::kSuccess);
  }

  static void Touch(const std::string& path) { std::ofstream(path) << ""; }

  double start_ = 0.0;
  bool contextCurrent_ = (kiv::test::Context(), true);
  kiv::host::InputTexture input_{kWidth, kHeight};
};

TEST_F(FrameLog, MarkerStartsAndStopsLoggingWithinItsTimes) {
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  const std::string log = Log(Home().xdgFolder);
  constexpr double kStep = 0.25;
  auto at = [this](int frame) { return start_ + frame * kStep; };

  // Ten seconds without a marker: nothing is written.
  int frame = 0;
  for (; at(frame) < start_ + 10.0; ++frame) FrameAt(instance, at(frame));
  EXPECT_FALSE(fs::exists(log));

  const double on = at(frame);
  Touch(Marker(Home().xdgFolder));
  std::vector<double> written;  // test time of each new line
  const double off = start_ + 40.0;
  for (; at(frame) < off; ++frame) {
    FrameAt(instance, at(frame));
    if (Lines(log).size() > written.size()) written.push_back(TestClock::now);
  }
  ASSERT_FALSE(written.empty()) << "no line while the marker was there";
  // Switched on within 3 s of the marker, the first line 5 s after that.
  EXPECT_GE(written.front(), on + 5.0);
  EXPECT_LE(written.front(), on + 3.0 + 5.0 + 2 * kStep);
  for (std::size_t i = 1; i < written.size(); ++i) {
    EXPECT_NEAR(written[i] - written[i - 1], 5.0, kStep + 0.01) << "line " << i;
  }
  EXPECT_GE(written.size(), 5u);

  fs::remove(Marker(Home().xdgFolder));
  const std::size_t linesAtOff = written.size();
  for (; at(frame) < start_ + 60.0; ++frame) {
    FrameAt(instance, at(frame));
    if (Lines(log).size() > written.size()) written.push_back(TestClock::now);
  }
  // Off within 3 s of the marker going: a line may still close the window until then.
  EXPECT_LE(written.size(), linesAtOff + 1);
  EXPECT_LE(written.back(), off + 3.0 + kStep);
  EXPECT_EQ(Lines(log).size(), written.size());
}

struct LineCase {
  const char* name;
  float renderScale;  // "Render_Scale" option index
  int frames;
  double frameSpacing;
  double cpu[2];  // CPU seconds of even and odd frames
  // The line after its date and time, split around the GPU figures when the GPU took part.
  const char* expected;
  const char* expectedAfterGpu;  // nullptr: `expected` is the whole rest of the line
};

TEST_F(FrameLog, LinesHoldTheWindowsFigures) {
  const LineCase cases[] = {
      // The window ends with the frame that opened it: its stamps have not come back.
      {"one frame of five seconds: no GPU sample, -1.00",
       kiv::kScaleFull,
       1,
       0.0,
       {5.0, 5.0},
       "  Kiv Sorvaneth       240x8     scale 100%    0.2 fps  gpu  -1.00 ms (max   0.00)  cpu "
       "5000.00 ms (max 5000.00)\n",
       nullptr},
      // Frames at 0, 0.5 .. 5.0 s of 2 and 4 ms: eleven frames in 5.002 s.
      {"eleven frames at 75%",
       kiv::kScale75,
       11,
       0.5,
       {0.002, 0.004},
       "  Kiv Sorvaneth       240x8     scale  75%    2.2 fps  gpu ",
       "  cpu  2.91 ms (max  4.00)\n"},
  };
  Touch(Marker(Home().xdgFolder));
  const std::string log = Log(Home().xdgFolder);
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log);
    const double begin = TestClock::NewDay();
    DirectInstance instance(kWidth, kHeight);
    ASSERT_TRUE(instance.Ready());
    instance.Effect().Set("Render_Scale", c.renderScale);
    for (int i = 0; i < c.frames; ++i) {
      EXPECT_TRUE(Lines(log).empty()) << "a line before the window's end, frame " << i;
      FrameAt(instance, begin + i * c.frameSpacing, c.cpu[i % 2]);
    }
    const std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines.front();
    ASSERT_GT(line.size(), 19u);
    EXPECT_TRUE(IsLocalTimeNow(line.substr(0, 19))) << line;
    const std::string rest = line.substr(19);
    if (c.expectedAfterGpu == nullptr) {
      EXPECT_EQ(rest, c.expected);
      continue;
    }
    const std::string head = c.expected;
    const std::string tail = c.expectedAfterGpu;
    ASSERT_EQ(rest.substr(0, head.size()), head) << line;
    ASSERT_GE(rest.size(), head.size() + tail.size());
    EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail) << line;
    // "%6.2f ms (max %6.2f)" with frames that came back.
    const std::string gpu = rest.substr(head.size(), rest.size() - head.size() - tail.size());
    EXPECT_TRUE(
        std::regex_match(gpu, std::regex(R"([ \d]{2}\d\.\d\d ms \(max [ \d]{2}\d\.\d\d\))")))
        << "'" << gpu << "'";
    double average = -1.0, largest = -1.0;
    ASSERT_EQ(std::sscanf(gpu.c_str(), "%lf ms (max %lf)", &average, &largest), 2) << gpu;
    EXPECT_GE(average, 0.0) << "GPU samples came back in eleven frames";
    EXPECT_GE(largest, average);
  }
}

TEST_F(FrameLog, TwoInstancesWriteTheirOwnWindowsToOneFile) {
  Touch(Marker(Home().xdgFolder));
  DirectInstance a(kWidth, kHeight);
  DirectInstance b(320, kHeight);  // 480 x 16 fields as well
  ASSERT_TRUE(a.Ready() && b.Ready());
  // Every 0.3 s a renders a frame of 1 ms; from 2.2 s on, b follows 0.1 s later with a frame
  // of 3 ms. Window ends fall between frames, so each line closes a known set of frames.
  for (int k = 0; k <= 52; ++k) {
    const double t = start_ + 0.3 * k;
    FrameAt(a, t, 0.001);
    if (k >= 7) FrameAt(b, t + 0.1, 0.003);
  }
  struct Expected {
    const char* size;
    const char* fps;  // frames of the window / its length
    const char* cpu;
  };
  // a closes windows at 5.1, 10.2 and 15.3 s (18, 17 and 17 frames in 5.101, 5.1 and 5.1 s);
  // b at 7.3 and 12.4 s (18 and 17 frames in 5.103 and 5.1 s).
  const Expected a1{"  240x8     scale", "    3.5 fps", "cpu  1.00 ms (max  1.00)"};
  const Expected a2{"  240x8     scale", "    3.3 fps", "cpu  1.00 ms (max  1.00)"};
  const Expected b1{"  320x8     scale", "    3.5 fps", "cpu  3.00 ms (max  3.00)"};
  const Expected b2{"  320x8     scale", "    3.3 fps", "cpu  3.00 ms (max  3.00)"};
  const Expected expected[] = {a1, b1, a2, b2, a2};
  const std::vector<std::string> lines = Lines(Log(Home().xdgFolder));
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_NE(lines[i].find(expected[i].size), std::string::npos);
    EXPECT_NE(lines[i].find(expected[i].fps), std::string::npos);
    EXPECT_NE(lines[i].find(expected[i].cpu), std::string::npos);
  }
}

struct FolderCase {
  const char* name;
  bool markerInSecond;
  int folder;  // which candidate gets the log
};

TEST_F(FrameLog, FxPerfWritesToTheMarkedFolderElseTheFirst) {
  const FolderCase cases[] = {
      {"no marker anywhere: the first candidate", false, 0},
      {"a marker only in the second candidate: there", true, 1},
  };
  kiv::test::ScopedEnv env;
  env.Set("FX_PERF", "1");
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    if (c.markerInSecond) Touch(Marker(Home().plainFolder));
    const double begin = TestClock::NewDay();
    DirectInstance instance(kWidth, kHeight);
    ASSERT_TRUE(instance.Ready());
    for (int i = 0; i <= 12; ++i) FrameAt(instance, begin + 0.5 * i);
    const std::string chosen = c.folder == 0 ? Home().xdgFolder : Home().plainFolder;
    const std::string other = c.folder == 0 ? Home().plainFolder : Home().xdgFolder;
    EXPECT_EQ(Lines(Log(chosen)).size(), 1u);
    EXPECT_FALSE(fs::exists(Log(other)));
  }
}

// Names of the query objects alive in the current context (GL reports a query once it has
// been used).
std::set<GLuint> LiveQueries() {
  std::set<GLuint> names;
  for (GLuint name = 1; name < 4096; ++name) {
    if (glIsQuery(name) == GL_TRUE) names.insert(name);
  }
  return names;
}

std::set<GLuint> Added(const std::set<GLuint>& now, const std::set<GLuint>& before) {
  std::set<GLuint> added;
  std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                      std::inserter(added, added.end()));
  return added;
}

TEST_F(FrameLog, TimestampQueriesLiveFromTheFirstLoggedFrameToTeardown) {
  const std::set<GLuint> before = LiveQueries();
  std::set<GLuint> logged;
  {
    DirectInstance instance(kWidth, kHeight);
    ASSERT_TRUE(instance.Ready());
    for (int i = 0; i < 3; ++i) FrameAt(instance, start_ + 0.5 * i);
    EXPECT_EQ(LiveQueries(), before) << "no query while the log is off";
    Touch(Marker(Home().xdgFolder));
    const double later = TestClock::NewDay();
    for (int i = 0; i < 8; ++i) FrameAt(instance, later + 0.5 * i);
    logged = Added(LiveQueries(), before);
    EXPECT_GE(logged.size(), 2u) << "at least one slot's start and end stamp";
    EXPECT_LE(logged.size(), 8u) << "four slots of two stamps";
  }
  EXPECT_EQ(LiveQueries(), before) << "teardown deletes every stamp";

  // Made again by the next frame that logs.
  DirectInstance again(kWidth, kHeight);
  ASSERT_TRUE(again.Ready());
  const double later = TestClock::NewDay();
  for (int i = 0; i < 3; ++i) FrameAt(again, later + 0.5 * i);
  EXPECT_FALSE(Added(LiveQueries(), before).empty());
}

}  // namespace
