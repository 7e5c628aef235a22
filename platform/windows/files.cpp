/*
 * Widens each path before the wide CRT call; readable means _wstat64 succeeds, and append opens in
 * binary mode.
 */
#include "platform/files.h"

#include <sys/stat.h>

#include "platform/windows/wide_path.h"

namespace kiv::platform {

bool FileStatusReadable(const std::string& path) {
  struct _stat64 status {};
  return _wstat64(WidePath(path).c_str(), &status) == 0;
}

std::FILE* OpenForAppend(const std::string& path) { return _wfopen(WidePath(path).c_str(), L"ab"); }

}  // namespace kiv::platform
