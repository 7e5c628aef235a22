#pragma once
// Narrow paths become UTF-16 before any file call: as UTF-8 when they are valid UTF-8 (our
// own texts, the shell's folder), otherwise from the ANSI code page (the C runtime's
// environment). An empty path stays empty.
#include <string>

namespace kiv::platform {

std::wstring WidePath(const std::string& path);

// UTF-16 to UTF-8; empty when the text cannot be converted.
std::string Utf8FromWide(const std::wstring& text);

}  // namespace kiv::platform
