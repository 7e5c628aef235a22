#include "tools/batch/stale_partials.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tools/render/output_transaction.h"

namespace kiv::batch {
namespace {

namespace fs = std::filesystem;
using Clock = fs::file_time_type::clock;

// When the process `pid` of this machine started, on the file clock; false
// when that cannot be read (no /proc, or the process has just gone).
bool ProcessStart(long pid, fs::file_time_type* start) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  // The command name may hold spaces and parentheses: the fields that follow
  // start after its last ')'. The start time is field 22, in clock ticks since
  // boot.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  if (!fields) return false;
  const double ticks = std::stod(field);
  std::ifstream system("/proc/stat");
  long long boot = 0;
  for (std::string line; std::getline(system, line);) {
    if (line.rfind("btime ", 0) == 0) boot = std::stoll(line.substr(6));
  }
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (boot == 0 || perSecond <= 0) return false;
  const auto since = std::chrono::duration<double>(static_cast<double>(boot) + ticks / perSecond);
  const auto wall = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
  *start = Clock::now() +
           std::chrono::duration_cast<Clock::duration>(wall - std::chrono::system_clock::now());
  return true;
}

}  // namespace

bool IsStalePartial(const std::string& path, const std::string& host) {
  render::PartialName name;
  if (!render::ParsePartialName(fs::path(path).filename().string(), &name)) return false;
  std::error_code code;
  const fs::file_time_type written = fs::last_write_time(path, code);
  if (code) return false;
  if (name.host != host) return Clock::now() - written > kForeignPartialAge;
  if (::kill(static_cast<pid_t>(name.pid), 0) != 0 && errno == ESRCH) return true;
  // The PID is taken: by the writer, or by a process that started after the
  // writer last wrote (the boot time is whole seconds, hence the margin).
  fs::file_time_type started;
  return ProcessStart(name.pid, &started) && started > written + std::chrono::seconds(2);
}

std::vector<std::string> RemoveStalePartials(const std::vector<std::string>& outputs,
                                             const std::string& host) {
  std::map<fs::path, std::set<std::string>> byFolder;
  for (const std::string& output : outputs) {
    const fs::path path(output);
    byFolder[path.parent_path()].insert(path.filename().string());
  }
  std::vector<std::string> removed;
  for (const auto& [folder, names] : byFolder) {
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code)) {
      render::PartialName name;
      const std::string file = entry.path().filename().string();
      if (!render::ParsePartialName(file, &name) || names.count(name.finalName) == 0) continue;
      if (IsStalePartial(entry.path().string(), host) && fs::remove(entry.path(), code))
        removed.push_back(entry.path().string());
    }
  }
  return removed;
}

}  // namespace kiv::batch
