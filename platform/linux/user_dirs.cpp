/*
 * Parses user-dirs text line by line and keeps the last well-formed XDG_DOCUMENTS_DIR value.
 * DocumentsLine allows blanks around the key and '=', and requires a double-quoted value starting
 * with $HOME or '/'. It then undoes backslash escapes. KivFolderUnder appends the KivFX folder to
 * a chosen path.
 */
#include "platform/linux/user_dirs.h"

namespace kiv::platform {
namespace {

constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR";
constexpr std::string_view kHome = "$HOME";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view& text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
}

// One line of the file; nothing when it is not a well-formed documents line.
std::optional<std::string> DocumentsLine(std::string_view line, std::string_view home) {
  SkipBlanks(line);
  // Only a prefix match here, so a key such as XDG_DOCUMENTS_DIRX fails at the '=' check below.
  if (line.substr(0, kKey.size()) != kKey) return std::nullopt;
  line.remove_prefix(kKey.size());
  SkipBlanks(line);
  if (line.empty() || line.front() != '=') return std::nullopt;
  line.remove_prefix(1);
  SkipBlanks(line);
  if (line.empty() || line.front() != '"') return std::nullopt;
  line.remove_prefix(1);

  std::string path;
  if (line.substr(0, kHome.size()) == kHome) {
    line.remove_prefix(kHome.size());
    // "$HOMEWORK" is not relative to the home folder.
    if (!line.empty() && line.front() != '/' && line.front() != '"') return std::nullopt;
    if (home.empty()) return std::nullopt;
    path.assign(home);
  } else if (line.empty() || line.front() != '/') {
    return std::nullopt;
  }
  bool closed = false;
  while (!line.empty()) {
    char c = line.front();
    line.remove_prefix(1);
    if (c == '"') {
      closed = true;
      break;
    }
    // A backslash takes the next character literally, so \" stays in the path instead of closing
    // it.
    if (c == '\\' && !line.empty()) {
      c = line.front();
      line.remove_prefix(1);
    }
    path.push_back(c);
  }
  // An unterminated quote rejects the line; anything after the closing quote is ignored.
  if (!closed) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::string> XdgDocumentsDir(std::string_view fileText, std::string_view home) {
  std::optional<std::string> found;
  while (!fileText.empty()) {
    const std::size_t end = fileText.find('\n');
    const std::string_view line = fileText.substr(0, end);
    // npos means the last line has no newline, so the whole rest is consumed.
    fileText.remove_prefix(end == std::string_view::npos ? fileText.size() : end + 1);
    // Later well-formed lines replace earlier ones.
    if (auto path = DocumentsLine(line, home)) found = std::move(path);
  }
  return found;
}

std::string KivFolderUnder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder != "/") folder.push_back('/');
  return folder + "KivFX/";
}

}  // namespace kiv::platform
