/*
 * Locates the KivFX folder on Linux. SystemKivFolder reads the XDG user-dirs file whole, lets
 * XdgDocumentsDir pick the documents folder with $HOME for expansion, and appends KivFX through
 * KivFolderUnder; EnvironmentKivFolders offers $HOME/Documents instead. A missing home, an
 * unreadable file or an empty folder gives nothing.
 */
#include "platform/documents.h"

#include <fstream>
#include <sstream>

#include "platform/environment.h"
#include "platform/linux/user_dirs.h"

namespace kiv::platform {
namespace {

std::string NonEmptyEnv(const char* name) { return GetEnv(name).value_or(""); }

// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs.
std::string UserDirsFile() {
  const std::string config = NonEmptyEnv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and the home default is used instead.
  if (!config.empty() && config.front() == '/') return config + "/user-dirs.dirs";
  const std::string home = NonEmptyEnv("HOME");
  return home.empty() ? std::string() : home + "/.config/user-dirs.dirs";
}

}  // namespace

std::optional<std::string> SystemKivFolder() {
  const std::string file = UserDirsFile();
  if (file.empty()) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  const std::optional<std::string> documents = XdgDocumentsDir(text.str(), NonEmptyEnv("HOME"));
  if (!documents || documents->empty()) return std::nullopt;
  return KivFolderUnder(*documents);
}

std::vector<std::string> EnvironmentKivFolders() {
  std::string home = NonEmptyEnv("HOME");
  if (home.empty()) return {};
  while (!home.empty() && home.back() == '/') home.pop_back();
  // Trailing slashes are stripped first, so HOME=/home/u/ gives /home/u/Documents/KivFX/.
  return {KivFolderUnder(home + "/Documents")};
}

}  // namespace kiv::platform
