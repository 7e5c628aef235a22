#include "tools/preview/stage_times.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/ffglhost/pass_times.h"

namespace kiv::preview {

std::unique_ptr<StageTimesTap> StageTimesTap::Start(std::string* error) {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    *error = std::string("cannot read the pass timer: ") + std::strerror(errno);
    return nullptr;
  }
  std::fflush(stderr);
  std::unique_ptr<StageTimesTap> tap(new StageTimesTap());
  tap->saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (tap->saved_ < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
    *error = std::string("cannot read the pass timer: ") + std::strerror(errno);
    if (tap->saved_ >= 0) ::close(tap->saved_);
    tap->saved_ = -1;
    ::close(ends[0]);
    ::close(ends[1]);
    return nullptr;
  }
  ::close(ends[1]);  // standard error holds the write end now
  tap->readEnd_ = ends[0];
  tap->reader_ = std::thread([raw = tap.get()] { raw->Run(); });
  return tap;
}

StageTimesTap::~StageTimesTap() {
  std::fflush(stderr);
  // Putting standard error back closes the pipe's last write end: the reader
  // sees its end, passes on what is left and stops.
  if (saved_ >= 0) ::dup2(saved_, STDERR_FILENO);
  if (reader_.joinable()) reader_.join();
  if (readEnd_ >= 0) ::close(readEnd_);
  if (saved_ >= 0) ::close(saved_);
}

StageTimes StageTimesTap::Latest() {
  std::lock_guard<std::mutex> lock(mutex_);
  return latest_;
}

void StageTimesTap::Run() {
  std::string line;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(readEnd_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    // Everything goes on to the real standard error at once, lines or not.
    for (ssize_t written = 0; written < count;) {
      const ssize_t step =
          ::write(saved_, buffer + written, static_cast<std::size_t>(count - written));
      if (step < 0 && errno == EINTR) continue;
      if (step <= 0) break;
      written += step;
    }
    for (ssize_t i = 0; i < count; ++i) {
      if (buffer[i] == '\n') {
        TakeLine(line);
        line.clear();
      } else {
        line += buffer[i];
      }
    }
  }
}

void StageTimesTap::TakeLine(const std::string& line) {
  const auto times = host::ParsePassTimesLine(line);
  if (!times) return;
  std::lock_guard<std::mutex> lock(mutex_);
  latest_.stages = times->stages;
  ++lines_;
}

}  // namespace kiv::preview
