/*
 * Redirects a stdio stream's file descriptor into a temporary file, so writes from any code in the
 * process, the plug-in included, land there. Take() reads what arrived since the last Take, and
 * Finish() restores the descriptor. When the temporary file or the descriptor swap fails, `file_`
 * stays null, the stream is untouched and both return empty text.
 */
#include "tools/ffglhost/stream_capture.h"

#include <unistd.h>

namespace kiv::host {

StreamCapture::StreamCapture(std::FILE* stream) : stream_(stream), fd_(::fileno(stream)) {
  // Text already buffered is flushed to the real destination first, so it is not captured.
  std::fflush(stream_);
  file_ = std::tmpfile();
  if (file_ == nullptr) return;
  // The original descriptor is kept in `saved_` so Finish can put it back.
  saved_ = ::dup(fd_);
  if (saved_ < 0 || ::dup2(::fileno(file_), fd_) < 0) {
    if (saved_ >= 0) ::close(saved_);
    saved_ = -1;
    std::fclose(file_);
    file_ = nullptr;
  }
}

StreamCapture::~StreamCapture() { Finish(); }

std::string StreamCapture::Take() {
  if (file_ == nullptr) return {};
  std::fflush(stream_);
  std::string text;
  // The stream writes through the shared descriptor; read from what we have not answered.
  std::fseek(file_, taken_, SEEK_SET);
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, count);
  // The offset advances by what was read, so the next Take starts where this one stopped.
  taken_ += static_cast<long>(text.size());
  return text;
}

std::string StreamCapture::Finish() {
  if (file_ == nullptr) return {};
  // A last Take comes before the descriptor is restored, so output written up to now is not lost.
  std::string text = Take();
  ::dup2(saved_, fd_);
  ::close(saved_);
  saved_ = -1;
  std::fclose(file_);
  file_ = nullptr;
  return text;
}

}  // namespace kiv::host
