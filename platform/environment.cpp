/*
 * Reads environment variables, copying each value into a std::string that the caller owns.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace kiv::platform {

std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace kiv::platform
