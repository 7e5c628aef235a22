// Where the preview saves presets by default, and which loaded preset is a
// built-in look: the user's config folder, never the project's looks/.
#include "tools/preview/preview_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tools/presets/looks.h"

namespace kiv::preview {
namespace {

// Sets an environment variable for one test and puts it back after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PreviewPathsTest, PresetsGoToTheUsersConfigFolderForKiv) {
  // XDG_CONFIG_HOME | HOME | default preset
  struct Case {
    const char* config;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/cfg", "/home/vj", "/tmp/cfg/kiv/kiv_look.json"},
      {nullptr, "/home/vj", "/home/vj/.config/kiv/kiv_look.json"},
      {"relative/cfg", "/home/vj", "/home/vj/.config/kiv/kiv_look.json"},  // not absolute: ignored
  };
  for (const Case& c : cases) {
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DefaultPresetPath(), c.expected) << (c.config ? c.config : "(unset)");
  }
}

TEST(PreviewPathsTest, TheLogGoesToTheUsersStateFolderForKiv) {
  // XDG_STATE_HOME | HOME | log
  struct Case {
    const char* state;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/state", "/home/vj", "/tmp/state/kiv/preview.log"},
      {nullptr, "/home/vj", "/home/vj/.local/state/kiv/preview.log"},
      {"", "/home/vj", "/home/vj/.local/state/kiv/preview.log"},
      {"relative/state", "/home/vj", "/home/vj/.local/state/kiv/preview.log"},  // not absolute
  };
  for (const Case& c : cases) {
    ScopedEnv state("XDG_STATE_HOME", c.state);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(LogPath(), c.expected) << (c.state ? c.state : "(unset)");
  }
}

TEST(PreviewPathsTest, ALoadedLookIsKnownByItsOrigin) {
  const auto& looks = presets::BuiltInLooks();
  ASSERT_GE(looks.size(), 2u);
  for (std::size_t i = 0; i < looks.size(); ++i) {
    presets::Preset preset;
    std::string error;
    ASSERT_TRUE(presets::LoadLook(looks[i].name, &preset, &error)) << error;
    EXPECT_EQ(LookPositionOf(preset.origin), static_cast<int>(i)) << looks[i].name;
  }
  // The look's own file, named the way a user might type it.
  const std::string origin = looks.front().origin;
  if (std::filesystem::exists(origin)) {
    EXPECT_EQ(LookPositionOf(std::filesystem::absolute(origin).string()), 0);
    EXPECT_EQ(LookPositionOf((std::filesystem::path(origin).parent_path() / "." /
                              std::filesystem::path(origin).filename())
                                 .string()),
              0);
  }
  EXPECT_EQ(LookPositionOf("mine.json"), -1);
  EXPECT_EQ(LookPositionOf("/home/vj/paper.json"), -1) << "a file of the user's is no look";
}

}  // namespace
}  // namespace kiv::preview
