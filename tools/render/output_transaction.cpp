/*
 * Makes a render's files appear together or not at all. Stage hands out a hidden temporary name
 * beside each final path, Commit renames the temporaries in staging order, and Abort (also run by
 * the destructor) deletes whatever is still staged. Temporary names carry the host, PID and a
 * per-transaction counter, which ParsePartialName reads back. CanCreateFile and SameFile are
 * checks made before the render starts.
 */
#include "tools/render/output_transaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kiv::render {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPartialMark = ".kiv-partial-";

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// "/out/clip.mov" with host "box", PID 42 and n 0 gives "/out/.clip.mov.kiv-partial-box-42-0".
std::string PartialPath(const std::string& finalPath, const std::string& host, long pid, int n) {
  const fs::path target(finalPath);
  const std::string name = "." + target.filename().string() + kPartialMark + host + "-" +
                           std::to_string(pid) + "-" + std::to_string(n);
  return (target.parent_path() / name).string();
}

// Reading from the right, ".clip.mov.kiv-partial-my-box-42-0" gives final name "clip.mov", N 0,
// PID 42 and host "my-box". ".clip.mov.kiv-partial-42-0" gives an empty host. The mark must follow
// at least one character of the final name.
bool ParsePartialName(const std::string& fileName, PartialName* parsed) {
  const std::size_t mark = fileName.rfind(kPartialMark);
  if (fileName.empty() || fileName[0] != '.' || mark == std::string::npos || mark < 2) return false;
  parsed->finalName = fileName.substr(1, mark - 1);
  // HOST-PID-N from the right, since host names hold dashes; older renders
  // wrote PID-N alone.
  std::string rest = fileName.substr(mark + std::strlen(kPartialMark));
  const std::size_t last = rest.rfind('-');
  if (last == std::string::npos || !AllDigits(rest.substr(last + 1))) return false;
  rest.resize(last);
  const std::size_t dash = rest.rfind('-');
  const std::string pid = dash == std::string::npos ? rest : rest.substr(dash + 1);
  // With at most nine digits the value always fits a 32-bit long, so stol cannot overflow.
  if (!AllDigits(pid) || pid.size() > 9) return false;
  parsed->pid = std::stol(pid);
  parsed->host = dash == std::string::npos ? "" : rest.substr(0, dash);
  return true;
}

// Passing one byte less than the buffer keeps a zero at its end even if the name is truncated. A
// '/' would split the partial name into folders, so it is replaced.
std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string host = name;
  for (char& c : host) {
    if (c == '/') c = '_';
  }
  return host;
}

// N is the number of files already staged, so staging one final path twice still gives two
// distinct temporaries.
std::string OutputTransaction::Stage(const std::string& finalPath) {
  const std::string temporary =
      PartialPath(finalPath, HostName(), ::getpid(), static_cast<int>(staged_.size()));
  staged_.emplace_back(temporary, finalPath);
  return temporary;
}

// On a failed rename, the entries already renamed are erased first. Abort then removes only the
// temporaries not yet moved, while the files already committed stay under their final names.
bool OutputTransaction::Commit(std::string* error) {
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    std::error_code code;
    fs::rename(staged_[i].first, staged_[i].second, code);
    if (code) {
      *error = "cannot move the finished output to '" + staged_[i].second + "': " + code.message();
      staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
      Abort();
      return false;
    }
  }
  // Clearing leaves the destructor's Abort nothing to delete.
  staged_.clear();
  return true;
}

void OutputTransaction::Abort() {
  for (const auto& entry : staged_) {
    std::error_code ignored;
    // Removal errors are ignored, so a temporary that was never written is not a failure.
    fs::remove(entry.first, ignored);
  }
  staged_.clear();
}

std::vector<std::string> OutputTransaction::FinalPaths() const {
  std::vector<std::string> paths;
  for (const auto& entry : staged_) paths.push_back(entry.second);
  return paths;
}

// A bare file name is checked against the current folder.
bool CanCreateFile(const std::string& path, std::string* error) {
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code code;
  if (!fs::is_directory(folder, code)) {
    // The nearest part of the path that exists says why: a file where a folder
    // should be ("still.png/x.mov"), or nothing there at all.
    for (fs::path part = folder; !part.empty(); part = part.parent_path()) {
      if (fs::exists(part, code) && !fs::is_directory(part, code)) {
        *error = "cannot write '" + path + "': '" + part.string() + "' is a file, not a folder";
        return false;
      }
      // At the root, parent_path returns the path itself. The check stops the walk there; a
      // relative path ends when its parent becomes empty.
      if (part == part.parent_path()) break;
    }
    *error = "cannot write '" + path + "': the folder '" + folder.string() + "' does not exist";
    return false;
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    *error = "cannot write '" + path + "': the folder '" + folder.string() + "' is not writable";
    return false;
  }
  if (fs::is_directory(path, code)) {
    *error = "cannot write '" + path + "': it is a folder";
    return false;
  }
  // Permissions do not tell everything (root may write anywhere, yet not into
  // /proc or a read-only mount): create a file beside it and remove it again.
  const fs::path probe = folder / ("." + fs::path(path).filename().string() + ".kiv-probe-" +
                                   std::to_string(::getpid()));
  // O_EXCL makes the open fail rather than reuse a file already at the probe's name.
  const int file = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
  if (file < 0) {
    *error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  ::close(file);
  fs::remove(probe, code);
  return true;
}

// fs::equivalent fails when either file does not exist yet, and the comparison then falls back to
// resolved paths.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code code;
  if (fs::equivalent(a, b, code)) return true;
  // Files not written yet: their folders exist, or CanCreateFile will say so.
  auto resolved = [](const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    // weakly_canonical resolves symbolic links in the part of the path that exists. For example,
    // "out/../a.mov" and "a.mov" resolve alike.
    return error ? absolute.lexically_normal() : canonical;
  };
  return resolved(a) == resolved(b);
}

}  // namespace kiv::render
