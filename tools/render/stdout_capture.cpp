/*
 * Points descriptor 1 at a temporary file while the object lives, then reads the file back. If the
 * file or either dup fails, file_ stays null and Finish returns empty.
 */
#include "tools/render/stdout_capture.h"

#include <unistd.h>

namespace kiv::render {

StdoutCapture::StdoutCapture() {
  // Flushes first so text buffered before the capture still reaches the real standard output.
  std::fflush(stdout);
  file_ = std::tmpfile();
  if (file_ == nullptr) return;
  saved_ = ::dup(STDOUT_FILENO);
  if (saved_ < 0 || ::dup2(::fileno(file_), STDOUT_FILENO) < 0) {
    if (saved_ >= 0) ::close(saved_);
    saved_ = -1;
    std::fclose(file_);
    file_ = nullptr;
  }
}

StdoutCapture::~StdoutCapture() { Finish(); }

std::string StdoutCapture::Finish() {
  if (file_ == nullptr) return {};
  // Flushes again so stdio text buffered during the capture lands in the file before the
  // descriptor is restored.
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
  saved_ = -1;
  std::string text;
  std::rewind(file_);
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, count);
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

}  // namespace kiv::render
