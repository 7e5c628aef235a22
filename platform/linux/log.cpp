/*
 * Prints the text as one stdout line, flushed at once so nothing waits in the buffer.
 */
#include <cstdio>

#include "platform/log.h"

namespace kiv::platform {

void WriteLog(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace kiv::platform
