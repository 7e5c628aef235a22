// Running out of memory inside the plug-in never sends an exception into the host: the
// request answers as a failed one, and nothing it had made is left behind. Driven through
// a test effect that throws std::bad_alloc where KIV_TEST_THROW says
// (tests/plugins/throwing.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gl/host_test_support.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using kiv::host::PluginLibrary;

// Throws at `point` while it lives.
class ThrowAt {
 public:
  explicit ThrowAt(const char* point) { setenv("KIV_TEST_THROW", point, 1); }
  ~ThrowAt() { unsetenv("KIV_TEST_THROW"); }
  ThrowAt(const ThrowAt&) = delete;
  ThrowAt& operator=(const ThrowAt&) = delete;
};

std::unique_ptr<PluginLibrary> FreshThrowingPlugin() {
  return kiv::test::LoadFreshCopy(kiv::test::TestPluginPath("throwing"));
}

// Calls plugMain and reports an exception that got out as a test failure.
ffgl::Result CallCaught(const PluginLibrary& plugin, std::uint32_t code, std::uint64_t input,
                        void* instance = nullptr) {
  try {
    return plugin.Call(code, input, instance);
  } catch (...) {
    ADD_FAILURE() << "code " << code << " let an exception out";
    return 0x0BADu;
  }
}

// A constructor that throws, for the prototype and for instances: every question that
// needs the table answers its failure value (null for names and labels, 0 markers).
TEST(HostExceptions, ConstructorThatThrowsFailsEveryTableQuestion) {
  kiv::test::Context();
  auto plugin = FreshThrowingPlugin();
  ASSERT_TRUE(plugin);
  const ffgl::ElementQuery query{0, 0};
  const ffgl::Viewport viewport{0, 0, 64, 8};
  {
    ThrowAt construct("construct");
    struct Question {
      std::uint32_t code;
      std::uint64_t input;
      ffgl::Result answer;
    };
    const Question questions[] = {
        {ffgl::kInitialise, 0, ffgl::kFailure},
        {ffgl::kGetNumParameters, 0, ffgl::kFailure},
        {ffgl::kGetParameterName, 0, 0},
        {ffgl::kGetParameterDefault, 0, ffgl::kFailure},
        {ffgl::kGetParameterType, 0, ffgl::kFailure},
        {ffgl::kGetPluginCaps, ffgl::kCapSetTime, ffgl::kFailure},
        {ffgl::kGetParameterElementName, ffgl::FromPointer(&query), 0},
        {ffgl::kGetPluginShortName, 0, 0},
        {ffgl::kGetNumElementSeparators, 0, 0},
        {ffgl::kInstantiateGL, ffgl::FromPointer(&viewport), ffgl::kFailure},
    };
    for (const Question& q : questions) {
      EXPECT_EQ(CallCaught(*plugin, q.code, q.input), q.answer) << "code " << q.code;
    }
  }
  // The next question tries again and succeeds.
  EXPECT_EQ(CallCaught(*plugin, ffgl::kGetNumParameters, 0), 15u) << "its own and the common ones";
}

// Set-up that throws half way: no instance, and the programs it had built are gone.
TEST(HostExceptions, SetUpThatThrowsLeavesNoInstanceAndNoGlObject) {
  kiv::test::Context();
  auto plugin = FreshThrowingPlugin();
  ASSERT_TRUE(plugin);
  ASSERT_EQ(CallCaught(*plugin, ffgl::kInitialise, 0), ffgl::kSuccess);
  const kiv::test::GlObjects before = kiv::test::LiveGlObjects();
  const ffgl::Viewport viewport{0, 0, 64, 8};
  {
    ThrowAt setup("setup");
    EXPECT_EQ(CallCaught(*plugin, ffgl::kInstantiateGL, ffgl::FromPointer(&viewport)),
              ffgl::kFailure);
  }
  EXPECT_EQ(kiv::test::LiveGlObjects(), before);
}

// A frame that throws at its start or between its passes answers failure and leaves the host its
// framebuffer binding, its viewport and no program bound; the instance goes on
// rendering and tears down cleanly. So does a parameter call that throws.
TEST(HostExceptions, FrameAndValueThatThrowFailAndTheInstanceGoesOn) {
  kiv::test::Context();
  auto plugin = FreshThrowingPlugin();
  ASSERT_TRUE(plugin);
  const kiv::test::GlObjects before = kiv::test::LiveGlObjects();
  {
    HostFramebuffer target(64, 8);
    InputTexture input(64, 8);
    input.Upload(std::vector<std::uint8_t>(64 * 8 * 4, 200));
    const kiv::test::GlObjects hostObjects = kiv::test::LiveGlObjects();
    std::string error;
    auto instance = PluginInstance::Create(*plugin, 64, 8, &error);
    ASSERT_TRUE(instance) << error;
    ASSERT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess);

    ffgl::TextureRecord texture{64, 8, 64, 8, input.Handle()};
    ffgl::TextureRecord* textures[1] = {&texture};
    const ffgl::FrameRecord frame{1, textures, target.Framebuffer()};
    for (const char* point : {"frame", "fields"}) {
      SCOPED_TRACE(point);
      ThrowAt throwing(point);
      glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
      glViewport(2, 1, 60, 6);
      EXPECT_EQ(
          CallCaught(*plugin, ffgl::kProcessOpenGL, ffgl::FromPointer(&frame), instance->Handle()),
          ffgl::kFailure);
      kiv::test::ExpectHostBindingsKept(target.Framebuffer(), {2, 1, 60, 6});
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    {
      ThrowAt throwing("value");
      const ffgl::SetValueRecord value{0, ffgl::FromFloat(0.25f)};
      EXPECT_EQ(
          CallCaught(*plugin, ffgl::kSetParameter, ffgl::FromPointer(&value), instance->Handle()),
          ffgl::kFailure);
    }
    EXPECT_EQ(instance->GetParameter(0), 0.5f) << "the throwing call stored nothing";
    EXPECT_EQ(instance->ProcessFrame(&input, target), ffgl::kSuccess) << "the instance goes on";
    instance.reset();
    EXPECT_EQ(kiv::test::LiveGlObjects(), hostObjects);
  }
  EXPECT_EQ(kiv::test::LiveGlObjects(), before);
}

}  // namespace
