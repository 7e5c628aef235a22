#pragma once
// Collects what is written to standard output (file descriptor 1) for a while.
// The plug-in writes its shader compiler messages there; the renderer shows
// them with its own error when instantiation fails.
#include <cstdio>
#include <string>

namespace kiv::render {

class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();  // restores standard output if Finish was not called
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Restores standard output and answers what was written meanwhile.
  std::string Finish();

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

}  // namespace kiv::render
