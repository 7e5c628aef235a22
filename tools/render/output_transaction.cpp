#include "tools/render/output_transaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kiv::render {

namespace fs = std::filesystem;

std::string OutputTransaction::Stage(const std::string& finalPath) {
  const fs::path target(finalPath);
  const std::string name = "." + target.filename().string() + ".kiv-partial-" +
                           std::to_string(::getpid()) + "-" + std::to_string(staged_.size());
  const std::string temporary = (target.parent_path() / name).string();
  staged_.emplace_back(temporary, finalPath);
  return temporary;
}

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
  staged_.clear();
  return true;
}

void OutputTransaction::Abort() {
  for (const auto& entry : staged_) {
    std::error_code ignored;
    fs::remove(entry.first, ignored);
  }
  staged_.clear();
}

std::vector<std::string> OutputTransaction::FinalPaths() const {
  std::vector<std::string> paths;
  for (const auto& entry : staged_) paths.push_back(entry.second);
  return paths;
}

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
  const int file = ::open(probe.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
  if (file < 0) {
    *error = "cannot write '" + path + "': " + std::strerror(errno);
    return false;
  }
  ::close(file);
  fs::remove(probe, code);
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code code;
  if (fs::equivalent(a, b, code)) return true;
  // Files not written yet: their folders exist, or CanCreateFile will say so.
  auto resolved = [](const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
  };
  return resolved(a) == resolved(b);
}

}  // namespace kiv::render
