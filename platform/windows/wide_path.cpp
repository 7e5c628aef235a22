/*
 * Converts between narrow paths and UTF-16 with the Win32 code-page calls. Each conversion sizes
 * its output in a first call and fills it in a second. WidePath tries strict UTF-8, then the ANSI
 * code page, and gives an empty string when both fail.
 */
#include "platform/windows/wide_path.h"

#include <windows.h>

namespace kiv::platform {
namespace {

// False when `flags` reject the bytes (MB_ERR_INVALID_CHARS with invalid UTF-8).
bool Convert(UINT codePage, DWORD flags, const std::string& text, std::wstring* wide) {
  const int length = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
  // A count of zero or less is failure; the empty input that would also give zero is rejected
  // before Convert is reached.
  if (count <= 0) return false;
  wide->assign(static_cast<std::size_t>(count), L'\0');
  return MultiByteToWideChar(codePage, flags, text.data(), length, wide->data(), count) == count;
}

}  // namespace

std::wstring WidePath(const std::string& path) {
  std::wstring wide;
  if (path.empty()) return wide;
  if (Convert(CP_UTF8, MB_ERR_INVALID_CHARS, path, &wide)) return wide;
  // Bytes that are invalid as UTF-8 are read in the ANSI code page instead.
  if (Convert(CP_ACP, 0, path, &wide)) return wide;
  return std::wstring();
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int count =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(count), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), count, nullptr,
                          nullptr) != count) {
    return std::string();
  }
  return narrow;
}

}  // namespace kiv::platform
