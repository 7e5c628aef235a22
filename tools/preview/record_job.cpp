/*
 * Runs a program on a pseudo-terminal and gathers what it prints while the caller keeps working.
 * Start builds the argument and environment arrays, forks through forkpty and starts a reader
 * thread on Read. Read turns the stream into lines at carriage returns and newlines, then reaps
 * the child and sets exitCode_. Every shared field is touched under mutex_, which Running,
 * LastLine, Lines and ExitCode also take. Stop and the destructor interrupt the child with SIGINT;
 * the destructor then joins the reader before closing the terminal.
 */
#include "tools/preview/record_job.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/presets/decimal_text.h"

extern char** environ;

namespace kiv::preview {
namespace {

// Spaces only: "  40% " gives "40%", and all spaces gives "".
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool RecordJob::Start(const std::vector<std::string>& arguments, std::string* error) {
  if (arguments.empty()) {
    *error = "nothing to run";
    return false;
  }
  // Everything the child needs is made before the fork: after it, in a
  // process with other threads, only async-signal-safe calls are allowed.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The preview's own pass timer switch is not the recording's business.
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // 14 is the length of "FX_PASS_TIMES=", so only that variable, of any value, is left out.
    if (std::strncmp(*entry, "FX_PASS_TIMES=", 14) != 0) envp.push_back(*entry);
  }
  envp.push_back(nullptr);
  // Wide enough that the progress bar is drawn on one line.
  winsize size{};
  size.ws_col = 120;
  size.ws_row = 24;
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) {
    *error = std::string("cannot start ") + arguments[0] + ": " + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    ::execvpe(argv[0], argv.data(), envp.data());
    const char message[] = "cannot run the renderer\n";
    (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(127);
  }
  ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
  pid_ = pid;
  terminal_ = terminal;
  // Started last, as Read uses pid_ and terminal_.
  reader_ = std::thread(&RecordJob::Read, this);
  return true;
}

RecordJob::~RecordJob() {
  // Interrupted, kiv-render removes what it had written.
  if (pid_ > 0 && Running()) ::kill(pid_, SIGINT);
  // The reader ends only after the child exits and is reaped, so this waits for the program to
  // finish.
  if (reader_.joinable()) reader_.join();
  if (terminal_ >= 0) ::close(terminal_);
}

void RecordJob::Read() {
  char buffer[512];
  for (;;) {
    const ssize_t count = ::read(terminal_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // EIO: the child's side closed
    std::lock_guard<std::mutex> lock(mutex_);
    for (ssize_t i = 0; i < count; ++i) {
      const char c = buffer[i];
      if (c == '\r') {
        // A bar redrawn, or (the terminal turns "\n" into "\r\n") a line ending.
        const std::string line = Trimmed(partial_);
        if (!line.empty()) last_ = line;
        returned_ = line;
        partial_.clear();
      } else if (c == '\n') {
        // The terminal sends "\r\n" for each newline: in "done\r\n", the "\r" saves "done" in
        // returned_, and the "\n" then records it. A bar redrawn as "50%\r" and followed by more
        // text clears returned_, so the bar itself is never recorded as a finished line.
        const std::string line = Trimmed(partial_.empty() ? returned_ : partial_);
        if (!line.empty()) {
          last_ = line;
          lines_.push_back(line);
        }
        partial_.clear();
        returned_.clear();
      } else {
        partial_ += c;
        returned_.clear();
      }
    }
  }
  int status = 0;
  // Retried when a signal interrupts the wait.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Output that ended with no line break still counts as a line.
  const std::string line = Trimmed(partial_);
  if (!line.empty()) {
    last_ = line;
    lines_.push_back(line);
  }
  // For example, a child killed by SIGINT (2) reports 130.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool RecordJob::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Running from Start until the reader has reaped the child; false before Start.
  return pid_ > 0 && !exitCode_;
}

std::string RecordJob::LastLine() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

std::vector<std::string> RecordJob::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

std::optional<int> RecordJob::ExitCode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return exitCode_;
}

void RecordJob::Stop() {
  if (Running()) ::kill(pid_, SIGINT);
}

std::vector<std::string> RecordArguments(const std::string& program, const std::string& input,
                                         const std::string& plugin, const std::string& presetPath,
                                         float seconds, const std::string& output) {
  // With no input and no plug-in, this gives: program --preset path --duration seconds -o output.
  std::vector<std::string> arguments = {program};
  if (!input.empty()) arguments.push_back(input);
  if (!plugin.empty()) arguments.insert(arguments.end(), {"--plugin", plugin});
  arguments.insert(arguments.end(), {"--preset", presetPath, "--duration",
                                     presets::FormatFloat(seconds), "-o", output});
  return arguments;
}

}  // namespace kiv::preview
