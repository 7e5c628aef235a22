// The documents folder of the XDG user directories, as xdg-user-dirs writes it, and the
// "KivFX" folder under a folder.
#include "platform/linux/user_dirs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// One row of the table: `name` labels a failure, `text` is the user-dirs file's content, and
// `expected` is nullopt when no documents folder can be taken from it.
struct DirsCase {
  const char* name;
  const char* text;
  const char* home;
  std::optional<std::string> expected;
};

// The rows show that only "$HOME" as a whole variable is expanded, that the value must be
// double-quoted, and that shell escapes are removed. They also show that the last matching line
// wins, and that a relative result or an empty home gives nothing.
TEST(UserDirs, DocumentsFolder) {
  const DirsCase cases[] = {
      {"relative to the home folder", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/ana",
       "/home/ana/Documents"},
      {"absolute", "XDG_DOCUMENTS_DIR=\"/data/papers\"\n", "/home/ana", "/data/papers"},
      {"the home folder itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/ana", "/home/ana"},
      {"among the other folders, after comments",
       "# This file is written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n",
       "/home/ana", "/home/ana/Dokumente"},
      {"blanks around the sign", "  XDG_DOCUMENTS_DIR =\t\"$HOME/D\"", "/home/ana", "/home/ana/D"},
      {"shell escapes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\$1\"\n", "/home/ana",
       "/home/ana/My \"Docs\" $1"},
      {"the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n",
       "/home/ana", "/home/ana/New"},
      {"a commented-out line", "# XDG_DOCUMENTS_DIR=\"/x\"\n", "/home/ana", std::nullopt},
      {"no documents line", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/ana", std::nullopt},
      {"a relative path", "XDG_DOCUMENTS_DIR=\"Documents\"\n", "/home/ana", std::nullopt},
      {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\n", "/home/ana", std::nullopt},
      {"no quotes", "XDG_DOCUMENTS_DIR=$HOME/Documents\n", "/home/ana", std::nullopt},
      {"a variable that only starts like HOME", "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", "/home/ana",
       std::nullopt},
      {"relative to a home that is unknown", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "",
       std::nullopt},
      {"a key that only starts like it", "XDG_DOCUMENTS_DIRS=\"/x\"\n", "/home/ana", std::nullopt},
  };
  for (const DirsCase& c : cases) {
    // Every row shares one EXPECT, so the trace names which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kiv::platform::XdgDocumentsDir(c.text, c.home), c.expected);
  }
}

// "KivFX/" is appended with one slash whether or not the folder already ends in one, so "/" gives
// "/KivFX/".
TEST(UserDirs, KivFolderUnder) {
  EXPECT_EQ(kiv::platform::KivFolderUnder("/home/ana/Documents"), "/home/ana/Documents/KivFX/");
  EXPECT_EQ(kiv::platform::KivFolderUnder("/home/ana/Documents/"), "/home/ana/Documents/KivFX/");
  EXPECT_EQ(kiv::platform::KivFolderUnder("/"), "/KivFX/");
}

}  // namespace
