/*
 * Formats local time through the 64-bit CRT calls and strftime, returning false on zero size,
 * conversion failure or overflow.
 */
#include <ctime>

#include "platform/clock.h"

namespace kiv::platform {

bool FormatLocalTime(const char* format, char* buffer, std::size_t size) {
  if (size == 0) return false;
  buffer[0] = '\0';
  __time64_t now = 0;
  _time64(&now);
  const std::tm* local = _localtime64(&now);
  if (local == nullptr) return false;
  return std::strftime(buffer, size, format, local) != 0;
}

}  // namespace kiv::platform
