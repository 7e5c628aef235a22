#include "tools/batch/parallel_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/presets/command_line.h"

namespace kiv::batch {
namespace {

// parallel's job log: a header, then sequence number, host, start time, run
// time, bytes sent and received, exit value, signal and command, tab separated.
void ReadJobLog(const std::string& path, std::vector<JobEnd>* ends) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);  // the header
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::stringstream columns(line);
    for (std::string field; fields.size() < 8 && std::getline(columns, field, '\t');)
      fields.push_back(field);
    if (fields.size() < 8) continue;
    const long sequence = std::strtol(fields[0].c_str(), nullptr, 10);
    if (sequence < 1 || sequence > static_cast<long>(ends->size())) continue;
    JobEnd& end = (*ends)[static_cast<std::size_t>(sequence - 1)];
    end.ran = true;
    end.host = fields[1];
    end.seconds = std::strtod(fields[3].c_str(), nullptr);
    end.exitCode = std::atoi(fields[6].c_str());
    end.signal = std::atoi(fields[7].c_str());
  }
}

}  // namespace

bool RunInParallel(const std::vector<std::string>& commands, const std::vector<std::string>& logs,
                   const ParallelSettings& settings, std::vector<JobEnd>* ends,
                   std::string* error) {
  ends->assign(commands.size(), JobEnd{});
  if (commands.empty()) return true;
  std::remove(settings.jobLog.c_str());
  std::vector<std::string> arguments = {"parallel", "--will-cite", "--halt",
                                        "never",    "--joblog",    settings.jobLog};
  if (settings.progress) arguments.push_back("--bar");
  if (settings.jobs > 0) arguments.insert(arguments.end(), {"-j", std::to_string(settings.jobs)});
  if (!settings.sshLoginFile.empty())
    arguments.insert(arguments.end(), {"--sshloginfile", settings.sshLoginFile});
  // parallel reads one command a line, numbered in order; the manifest lets no
  // path hold a line break.
  const std::string command = presets::ShellCommand(arguments);
  FILE* pipe = ::popen(command.c_str(), "w");
  if (pipe == nullptr) {
    *error = "cannot start GNU parallel";
    return false;
  }
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const std::string line = commands[i] + " >" + presets::ShellCommand({logs[i]}) + " 2>&1\n";
    std::fputs(line.c_str(), pipe);
  }
  const int status = ::pclose(pipe);
  if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
    *error = "GNU parallel is not installed (Debian's package parallel)";
    return false;
  }
  // parallel's own status counts failed jobs; the job log says which.
  ReadJobLog(settings.jobLog, ends);
  return true;
}

}  // namespace kiv::batch
