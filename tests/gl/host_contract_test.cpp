// The host contract answered by the real plug-in library.
#include <gtest/gtest.h>

#include <cstring>

#include "support/gl_test_env.h"

namespace {

using kiv::host::PluginLibrary;

std::uint64_t Index(std::uint32_t i) { return i; }

TEST(HostContract, IdentityRecords) {
  PluginLibrary& plugin = kiv::test::Plugin();
  const ffgl::PluginInfo& info = plugin.Info();
  EXPECT_EQ(info.apiMajorVersion, 2u);
  EXPECT_EQ(info.apiMinorVersion, 1u);
  EXPECT_EQ(std::string(info.uniqueId, 4), "KV19");
  EXPECT_STREQ(info.name, "Kiv Sorvaneth");
  EXPECT_EQ(info.type, 0u);
  const auto* extended =
      ffgl::ToPointer<const ffgl::PluginExtendedInfo>(plugin.Call(ffgl::kGetExtendedInfo, Index(0)));
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->majorVersion, 1u);
  EXPECT_EQ(extended->minorVersion, 0u);
  ASSERT_NE(extended->description, nullptr);
  EXPECT_STREQ(extended->description, "");
  ASSERT_NE(extended->about, nullptr);
  EXPECT_EQ(extended->extraData, nullptr);
}

}  // namespace
