#pragma once
// The few file services of the diagnostics. Paths are narrow strings: UTF-8 or, on Windows,
// the system's ANSI code page (as the C runtime's environment gives them).
#include <cstdio>
#include <string>

namespace kiv::platform {

// Whether the file's status can be read (it exists and its folder may be searched).
bool FileStatusReadable(const std::string& path);

// Opens a file for appending without newline translation ("ab"); nullptr when it cannot be
// opened. The caller closes it with std::fclose.
std::FILE* OpenForAppend(const std::string& path);

}  // namespace kiv::platform
