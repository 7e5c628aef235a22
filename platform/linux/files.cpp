/*
 * FileStatusReadable succeeds whenever stat can read the path's status; OpenForAppend opens in
 * binary append mode, creating absent files.
 */
#include "platform/files.h"

#include <sys/stat.h>

namespace kiv::platform {

bool FileStatusReadable(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path) { return std::fopen(path.c_str(), "ab"); }

}  // namespace kiv::platform
