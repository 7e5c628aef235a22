// --gpu of kiv-render and kiv-bench: the words it takes and where they lead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/ffglhost/gl_context.h"
#include "tools/render/cli_options.h"

namespace {

using kiv::host::GpuChoice;

struct ChoiceCase {
  const char* text;
  GpuChoice::Kind kind;
  const char* name;
};

TEST(GpuChoice, Words) {
  // The empty text and "auto" both mean automatic, and "software" matches regardless of its
  // capital. Any other word is kept verbatim as a device name. Both non-named kinds carry an empty
  // name.
  const ChoiceCase cases[] = {
      {"", GpuChoice::Kind::kAuto, ""},
      {"auto", GpuChoice::Kind::kAuto, ""},
      {"software", GpuChoice::Kind::kSoftware, ""},
      {"Software", GpuChoice::Kind::kSoftware, ""},
      {"NVIDIA", GpuChoice::Kind::kNamed, "NVIDIA"},
      {"renderD129", GpuChoice::Kind::kNamed, "renderD129"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.text);
    const GpuChoice choice = kiv::host::ParseGpuChoice(c.text);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.name, c.name);
  }
}

TEST(GpuChoice, RenderCommandLine) {
  kiv::render::RenderOptions options;
  std::vector<const char*> arguments = {"kiv-render", "-o", "out.png", "--gpu", "software"};
  const auto result =
      kiv::render::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), &options);
  // result.text is streamed into the failure message.
  ASSERT_EQ(result.status, kiv::render::ParseStatus::kRun) << result.text;
  // The option keeps the raw word, not a parsed GpuChoice.
  EXPECT_EQ(options.gpu, "software");

  kiv::render::RenderOptions defaults;
  arguments = {"kiv-render", "-o", "out.png"};
  // Without --gpu the option stays empty, which ParseGpuChoice reads as automatic.
  kiv::render::ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), &defaults);
  EXPECT_EQ(defaults.gpu, "") << "a GPU when there is one";
}

}  // namespace
