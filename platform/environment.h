#pragma once
#include <optional>
#include <string>

namespace kiv::platform {

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string> GetEnv(const char* name);

inline bool HasEnv(const char* name) { return GetEnv(name).has_value(); }

}  // namespace kiv::platform
