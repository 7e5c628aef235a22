#pragma once
// Collects what the process writes to standard output or standard error for a while, at
// the file-descriptor level, so that a loaded plug-in's own writes are caught too.
#include <cstdio>
#include <string>

namespace kiv::host {

class StreamCapture {
 public:
  // `stream` is stdout or stderr.
  explicit StreamCapture(std::FILE* stream);
  ~StreamCapture();  // puts the stream back if Finish was not called
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  // What was written since construction or the last Take; the capture goes on.
  std::string Take();
  // Puts the stream back and answers what was written since the last Take.
  std::string Finish();

 private:
  std::FILE* stream_;
  int fd_ = -1;
  int saved_ = -1;
  std::FILE* file_ = nullptr;
  long taken_ = 0;  // bytes of the file already answered
};

}  // namespace kiv::host
