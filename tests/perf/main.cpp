// The performance-monitor tests run with a home of their own, made before anything reads the
// environment, and with the frame log on the test clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "framework/perf_clock.h"
#include "perf/perf_test_env.h"

namespace kiv::test {

double TestClock::now = 1000.0;

namespace {

PerfHome MakeHome() {
  namespace fs = std::filesystem;
  PerfHome home;
  home.root = fs::temp_directory_path() / ("kiv_perf_home_" + std::to_string(::getpid()));
  fs::remove_all(home.root);
  fs::create_directories(home.root / ".config");
  std::ofstream(home.root / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
  fs::create_directories(home.root / "Docs" / "KivFX");
  fs::create_directories(home.root / "Documents" / "KivFX");
  home.xdgFolder = (home.root / "Docs" / "KivFX").string() + "/";
  home.plainFolder = (home.root / "Documents" / "KivFX").string() + "/";
  return home;
}

PerfHome g_home;

}  // namespace

const PerfHome& Home() { return g_home; }

}  // namespace kiv::test

int main(int argc, char** argv) {
  // The driver keeps its shader cache where it was; only the plug-in's folders move.
  const char* home = std::getenv("HOME");
  if (std::getenv("XDG_CACHE_HOME") == nullptr && home != nullptr) {
    ::setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
  }
  kiv::test::g_home = kiv::test::MakeHome();
  ::setenv("HOME", kiv::test::g_home.root.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("FX_PERF");
  kiv::perf::UseClock(&kiv::test::TestClock::Now);

  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::filesystem::remove_all(kiv::test::g_home.root);
  return result;
}
