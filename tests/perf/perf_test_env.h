#pragma once
// What every performance-monitor test of this executable shares: a home folder of its own,
// whose two candidate folders hold the marker files and logs, and a clock that moves only
// when a test moves it (main.cpp puts it in place of the monitor's steady clock).
#include <filesystem>
#include <string>

namespace kiv::test {

struct PerfHome {
  std::filesystem::path root;
  std::string xdgFolder;    // the XDG documents folder's KivFX folder: the first candidate
  std::string plainFolder;  // ~/Documents/KivFX/: the second
};

const PerfHome& Home();

// The frame log's monotonic time, in seconds.
struct TestClock {
  static double now;
  static double Now() { return now; }
  // Far past every check an earlier test may have scheduled, so that each test starts with
  // the shared switch due.
  static double NewDay() { return now += 100000.0; }
};

}  // namespace kiv::test
