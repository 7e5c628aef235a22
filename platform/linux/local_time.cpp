/*
 * Formats the local time into the caller's buffer, returning false on a zero size, a clock or
 * conversion failure, or text too long.
 */
#include <ctime>

#include "platform/clock.h"

namespace kiv::platform {

bool FormatLocalTime(const char* format, char* buffer, std::size_t size) {
  if (size == 0) return false;
  buffer[0] = '\0';
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return false;
  return std::strftime(buffer, size, format, &local) != 0;
}

}  // namespace kiv::platform
