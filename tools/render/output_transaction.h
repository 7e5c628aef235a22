#pragma once
// All of a render's files appear at the end or not at all: each is written under
// a temporary name beside its final one and renamed once everything succeeded.
#include <string>
#include <utility>
#include <vector>

namespace kiv::render {

class OutputTransaction {
 public:
  OutputTransaction() = default;
  ~OutputTransaction() { Abort(); }
  OutputTransaction(const OutputTransaction&) = delete;
  OutputTransaction& operator=(const OutputTransaction&) = delete;

  // The temporary path to write `finalPath` under: a hidden name in the same
  // folder, so the final rename never crosses file systems.
  std::string Stage(const std::string& finalPath);

  // Renames every staged file to its final name; false with `error` set (and
  // the rest removed) when one cannot be renamed.
  bool Commit(std::string* error);

  // Removes every staged file that exists; nothing is left behind.
  void Abort();

  // The final paths, in staging order.
  std::vector<std::string> FinalPaths() const;

 private:
  std::vector<std::pair<std::string, std::string>> staged_;  // temporary, final
};

// The hidden name a render writes `finalPath` under before it is complete:
// ".NAME.kiv-partial-HOST-PID-N", so that a later run can tell whose it is.
// A PID means something only on the machine that wrote it, hence the host.
std::string PartialPath(const std::string& finalPath, const std::string& host, long pid, int n);

struct PartialName {
  std::string finalName;  // the output's own file name
  std::string host;       // empty for a name written without one
  long pid = 0;
};

// What a file name made by PartialPath tells; false for any other name.
bool ParsePartialName(const std::string& fileName, PartialName* parsed);

// This machine's name as partial names carry it.
std::string HostName();

// False with `error` set when no file can be created at `path` (a missing or
// read-only folder, a folder in its place), checked before a long render
// starts by creating a file beside it.
bool CanCreateFile(const std::string& path, std::string* error);

// True when `a` and `b` name one file: the same path once the current folder,
// ".", ".." and symbolic links are resolved, or one existing file under two names.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace kiv::render
