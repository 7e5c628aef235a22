#include "host/parameter_text.h"

#include <cstdio>
#include <cstring>

namespace ffglqs {
namespace {

constexpr std::size_t kBufferSize = 16;
char g_displayBuffer[kBufferSize];

}  // namespace

const char* FormatParameterText(float value) {
  char text[512];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  // Keep room for the terminator: a host may read the buffer as a C string.
  for (int precision = 9; std::strlen(text) >= kBufferSize && precision >= 1; --precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
  }
  std::memset(g_displayBuffer, 0, kBufferSize);
  std::strncpy(g_displayBuffer, text, kBufferSize - 1);
  return g_displayBuffer;
}

}  // namespace ffglqs
