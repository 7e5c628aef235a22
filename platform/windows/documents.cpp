/*
 * Locates KivFX folders on Windows. SystemKivFolder asks shell32 for the current documents folder,
 * converts it to UTF-8 and appends KivFX. EnvironmentKivFolders builds one candidate under
 * Documents for each of three environment variables that is set. A failure at any step gives
 * nothing rather than a partial path.
 */
#include "platform/documents.h"

#include <windows.h>

#include "platform/environment.h"
#include "platform/windows/wide_path.h"

namespace kiv::platform {
namespace {

// shell32's SHGetFolderPathW, reached at run time so that loading the plug-in never pulls
// the shell into the host.
using GetFolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
constexpr int kPersonalFolder = 5;       // CSIDL_PERSONAL: the user's documents
constexpr DWORD kCurrentFolderPath = 0;  // SHGFP_TYPE_CURRENT

}  // namespace

std::optional<std::string> SystemKivFolder() {
  const HMODULE shell = LoadLibraryW(L"shell32.dll");
  if (shell == nullptr) return std::nullopt;
  const auto getFolderPath = reinterpret_cast<GetFolderPathFunction>(
      reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
  wchar_t path[MAX_PATH] = {};
  const bool found =
      getFolderPath != nullptr &&
      SUCCEEDED(getFolderPath(nullptr, kPersonalFolder, nullptr, kCurrentFolderPath, path)) &&
      path[0] != L'\0';
  // Freed on both outcomes; the result lives in the local buffer, so nothing refers into shell32
  // afterwards.
  FreeLibrary(shell);
  if (!found) return std::nullopt;
  const std::string documents = Utf8FromWide(path);
  if (documents.empty()) return std::nullopt;
  return documents + "\\KivFX\\";
}

std::vector<std::string> EnvironmentKivFolders() {
  std::vector<std::string> folders;
  // Candidates keep this order: OneDrive, then USERPROFILE, then PUBLIC; unset or empty variables
  // are skipped.
  for (const char* name : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
    const std::string value = GetEnv(name).value_or("");
    if (!value.empty()) folders.push_back(value + "\\Documents\\KivFX\\");
  }
  return folders;
}

}  // namespace kiv::platform
