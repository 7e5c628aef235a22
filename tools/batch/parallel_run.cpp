#include "tools/batch/parallel_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/presets/command_line.h"

namespace kiv::batch {
namespace {

// Shared with StopParallel, which runs in a signal handler: plain values only.
std::atomic<pid_t> runningParallel{0};
std::atomic<bool> stopAsked{false};
char stopFilePath[4096] = {};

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

bool WriteAll(int file, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(file, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Starts parallel with `arguments`, its standard input the pipe end answered
// in `input`; 0 when it cannot be started.
pid_t Start(const std::vector<std::string>& arguments, int* input) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return 0;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(ends[0], STDIN_FILENO);
    // Ours ignores SIGPIPE; parallel and its jobs get the usual behaviour.
    std::signal(SIGPIPE, SIG_DFL);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  ::close(ends[0]);
  if (pid < 0) {
    ::close(ends[1]);
    return 0;
  }
  *input = ends[1];
  return pid;
}

}  // namespace

void StopParallel() {
  const int saved = errno;
  stopAsked = true;
  if (stopFilePath[0] != '\0') {
    const int file = ::open(stopFilePath, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (file >= 0) ::close(file);
  }
  // parallel answers SIGTERM by stopping its jobs with the --termseq given; it
  // ignores SIGTERM until its first job starts, which the stop file covers.
  const pid_t pid = runningParallel;
  if (pid > 0) ::kill(pid, SIGTERM);
  errno = saved;
}

bool RunInParallel(const std::vector<ParallelJob>& jobs, const ParallelSettings& settings,
                   std::vector<JobEnd>* ends, std::string* error) {
  ends->assign(jobs.size(), JobEnd{});
  if (jobs.empty() || stopAsked) return true;
  std::remove(settings.jobLog.c_str());
  std::remove(settings.stopFile.c_str());
  std::snprintf(stopFilePath, sizeof stopFilePath, "%s", settings.stopFile.c_str());
  // One TERM, time to clean up, then KILL: kiv-render ends its frame and
  // removes its partial file, which parallel's quick default sequence cuts off.
  const std::string termSequence = "TERM," + std::to_string(kStopGraceMilliseconds) + ",KILL,25";
  std::vector<std::string> arguments = {"parallel", "--will-cite",   "--halt",    "never",
                                        "--joblog", settings.jobLog, "--termseq", termSequence};
  if (settings.progress) arguments.push_back("--bar");
  if (settings.jobs > 0) arguments.insert(arguments.end(), {"-j", std::to_string(settings.jobs)});
  if (!settings.sshLoginFile.empty())
    arguments.insert(arguments.end(), {"--sshloginfile", settings.sshLoginFile});
  int input = -1;
  const pid_t pid = Start(arguments, &input);
  if (pid == 0) {
    *error = "cannot start GNU parallel";
    return false;
  }
  runningParallel = pid;
  if (stopAsked) ::kill(pid, SIGTERM);
  // parallel reads one command a line, numbered in order; the manifest lets no
  // path hold a line break. Each starts only while the stop file is absent.
  const std::string guard = "test ! -e " + presets::ShellCommand({settings.stopFile}) + " && ";
  std::string text;
  for (const ParallelJob& job : jobs) {
    text += guard + job.command + " >" + presets::ShellCommand({job.log}) + " 2>&1";
    if (!job.onSuccess.empty()) text += " && " + job.onSuccess;
    text += "\n";
  }
  WriteAll(input, text);
  ::close(input);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  runningParallel = 0;
  std::remove(settings.stopFile.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    *error = "GNU parallel is not installed (Debian's package parallel)";
    return false;
  }
  // parallel's own status counts failed jobs; the job log says which.
  ReadJobLog(settings.jobLog, ends);
  return true;
}

}  // namespace kiv::batch
