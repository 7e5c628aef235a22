// GPU programs: sharing through the program cache, the compiler and linker messages on
// standard output, and the screen quad. The framework is driven directly, and through
// test plug-ins whose shaders do not build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/program_cache.h"
#include "framework/screen_quad.h"
#include "framework/shader_program.h"
#include "gl/host_test_support.h"
#include "tools/ffglhost/stream_capture.h"

namespace {

using kiv::ShaderProgram;
namespace program_cache = kiv::program_cache;

constexpr const char* kVertex =
    "#version 410 core\n"
    "layout( location = 0 ) in vec4 vPosition;\n"
    "layout( location = 1 ) in vec2 vUV;\n"
    "out vec2 uv;\n"
    "void main() { gl_Position = vPosition; uv = vUV; }\n";
constexpr const char* kFragment =
    "#version 410 core\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "uniform float gain;\n"
    "void main() { fragColor = vec4( uv, gain, 1.0 ); }\n";
constexpr const char* kOtherFragment =
    "#version 410 core\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vec4( uv, 0.0, 1.0 ); }\n";
constexpr const char* kGeometry =
    "#version 410 core\n"
    "layout( triangles ) in;\n"
    "layout( triangle_strip, max_vertices = 3 ) out;\n"
    "in vec2 uv[];\n"
    "out vec2 guv;\n"
    "void main() { kivNotDeclared(); }\n";
constexpr const char* kBrokenVertex = "#version 410 core\nvoid main() { gl_Position = nope; }\n";
constexpr const char* kBrokenFragment =
    "#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = nope; }\n";
// Compiles, but takes `uv` as another type than the vertex stage writes: only the
// link fails.
constexpr const char* kUnmatchedFragment =
    "#version 410 core\n"
    "in vec3 uv;\n"
    "out vec4 fragColor;\n"
    "void main() { fragColor = vec4( uv, 1.0 ); }\n";
// Compiles, but has no main(): the link fails because of the vertex side.
constexpr const char* kVertexWithoutMain =
    "#version 410 core\nout vec2 uv;\nvoid helper() { uv = vec2( 0.0 ); }\n";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::test::Context();
    cacheBefore_ = program_cache::Size();
    namesBefore_ = kiv::test::LiveProgramObjects();
  }
  // Every test gives back what it built.
  void TearDown() override {
    EXPECT_EQ(program_cache::Size(), cacheBefore_);
    EXPECT_EQ(kiv::test::LiveProgramObjects(), namesBefore_);
  }
  std::size_t cacheBefore_ = 0;
  std::set<GLuint> namesBefore_;
};

TEST_F(ProgramTest, OneLinkedProgramPerTextOnAContext) {
  ShaderProgram a, b, c;
  ASSERT_TRUE(a.Build(kVertex, {}, kFragment));
  EXPECT_EQ(program_cache::Size(), cacheBefore_ + 1);
  const std::set<GLuint> withA = kiv::test::LiveProgramObjects();
  EXPECT_EQ(withA.size(), namesBefore_.size() + 1) << "shader objects must go after linking";

  ASSERT_TRUE(b.Build(kVertex, {}, kFragment));
  EXPECT_EQ(b.Handle(), a.Handle());
  EXPECT_EQ(program_cache::Size(), cacheBefore_ + 1);
  EXPECT_EQ(kiv::test::LiveProgramObjects(), withA) << "the second build compiled";

  ASSERT_TRUE(c.Build(kVertex, {}, kOtherFragment));
  EXPECT_NE(c.Handle(), a.Handle());
  EXPECT_EQ(program_cache::Size(), cacheBefore_ + 2);

  const GLuint shared = a.Handle();
  a.Release();
  EXPECT_FALSE(a.Ready());
  EXPECT_EQ(glIsProgram(shared), GL_TRUE) << "b still holds it";
  EXPECT_TRUE(b.Ready());
  b.Release();
  EXPECT_EQ(glIsProgram(shared), GL_FALSE) << "the last reference deletes it";
  c.Release();
  c.Release();  // safe on an empty object
}

// Building again gives back what the object held first; a build refused for missing
// text changes nothing.
TEST_F(ProgramTest, RebuildReleasesTheOldReference) {
  ShaderProgram program;
  ASSERT_TRUE(program.Build(kVertex, {}, kFragment));
  ASSERT_TRUE(program.Build(kVertex, {}, kFragment));
  ASSERT_TRUE(program.Build(kVertex, {}, kOtherFragment));
  EXPECT_EQ(program_cache::Size(), cacheBefore_ + 1);
  const GLuint held = program.Handle();
  EXPECT_FALSE(program.Build(kVertex, {}, ""));
  EXPECT_FALSE(program.Build("", {}, kFragment));
  EXPECT_EQ(program.Handle(), held);
  program.Release();
}

TEST_F(ProgramTest, ContextsNeverShare) {
  std::string error;
  auto other = kiv::host::GlContext::CreateHeadless(&error);
  ASSERT_TRUE(other) << error;
  ShaderProgram here, there;
  kiv::test::Context();
  ASSERT_TRUE(here.Build(kVertex, {}, kFragment));
  other->MakeCurrent();
  ASSERT_TRUE(there.Build(kVertex, {}, kFragment));
  EXPECT_EQ(program_cache::Size(), cacheBefore_ + 2);
  there.Release();
  kiv::test::Context();
  EXPECT_TRUE(here.Ready());
  EXPECT_EQ(glIsProgram(here.Handle()), GL_TRUE);
  here.Release();
}

// When the context cannot be told apart (its identity is null), nothing is shared: two
// such contexts would otherwise hand each other programs whose names mean nothing there.
TEST_F(ProgramTest, UnknownContextSharesNothing) {
  const std::string key = std::string(kVertex) + "\x01\x01" + kFragment + "\x01";
  const GLuint program = glCreateProgram();
  kiv::ProgramCacheEntry* entry = program_cache::Insert(nullptr, key, program);
  EXPECT_EQ(program_cache::Acquire(nullptr, key), nullptr);
  EXPECT_EQ(program_cache::Acquire(kiv::test::Context().Handle(), key), nullptr);
  program_cache::Release(entry);
  EXPECT_EQ(glIsProgram(program), GL_FALSE) << "the one reference deleted it";
}

// A cached program deleted behind the cache's back is not handed out again.
TEST_F(ProgramTest, StaleEntryIsSkipped) {
  ShaderProgram first, second;
  ASSERT_TRUE(first.Build(kVertex, {}, kFragment));
  glDeleteProgram(first.Handle());
  ASSERT_TRUE(second.Build(kVertex, {}, kFragment));
  EXPECT_EQ(glIsProgram(second.Handle()), GL_TRUE);
  EXPECT_EQ(program_cache::Size(), cacheBefore_ + 2) << "the stale entry stays listed";
  second.Release();
  first.Release();
}

TEST_F(ProgramTest, UniformLocationsAreCachedPerProgram) {
  ShaderProgram program;
  ASSERT_TRUE(program.Build(kVertex, {}, kFragment));
  EXPECT_GE(program.UniformLocation("gain"), 0);
  EXPECT_EQ(program.UniformLocation("absent"), -1);
  EXPECT_EQ(program.UniformLocation("absent"), -1);
  // Another program under the same object must not inherit the old locations.
  ASSERT_TRUE(program.Build(kVertex, {}, kOtherFragment));
  EXPECT_EQ(program.UniformLocation("gain"), -1);
  program.Release();
  EXPECT_EQ(program.UniformLocation("gain"), -1);
}

// One message per failing step, with the stage's prefix; a link failure carries the
// fragment prefix whatever its cause. Nothing survives a failed build.
TEST_F(ProgramTest, FailedBuildsWriteOneMessageAndKeepNothing) {
  struct FailureCase {
    const char* what;
    const char* vertex;
    const char* geometry;
    const char* fragment;
    const char* prefix;  // "" for no message at all
  };
  const FailureCase cases[] = {
      {"vertex stage stops the build", kBrokenVertex, "", kBrokenFragment, "Vertex Shader error: "},
      {"geometry stage", kVertex, kGeometry, kFragment, "Geometry Shader error: "},
      {"fragment stage", kVertex, "", kBrokenFragment, "Fragment Shader error: "},
      {"link", kVertex, "", kUnmatchedFragment, "Fragment Shader error: "},
      {"link failing on the vertex side", kVertexWithoutMain, "", kFragment,
       "Fragment Shader error: "},
      {"empty vertex text", "", "", kFragment, ""},
      {"empty fragment text", kVertex, "", "", ""},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    ShaderProgram program;
    ASSERT_TRUE(program.Build(kVertex, {}, kFragment));
    kiv::host::StreamCapture capture(stdout);
    const bool built = program.Build(c.vertex, c.geometry, c.fragment);
    const std::string output = capture.Finish();
    EXPECT_FALSE(built);
    if (*c.prefix == '\0') {
      EXPECT_EQ(output, "");
      EXPECT_TRUE(program.Ready()) << "a refused build changes nothing";
      program.Release();
      continue;
    }
    EXPECT_FALSE(program.Ready());
    EXPECT_EQ(program.Handle(), 0u);
    ASSERT_GT(output.size(), std::string(c.prefix).size() + 1) << "the driver's log follows";
    EXPECT_EQ(output.rfind(c.prefix, 0), 0u) << output;
    EXPECT_EQ(output.back(), '\n');
    EXPECT_EQ(kiv::test::CountOccurrences(output, "Shader error: "), 1) << output;
  }
}

// The quad covers the viewport with (u, v) from (0, 0) lower left to (1, 1) upper right.
TEST_F(ProgramTest, ScreenQuadCoversTheViewportWithItsCoordinates) {
  constexpr int kWidth = 32, kHeight = 16;
  ShaderProgram program;
  ASSERT_TRUE(program.Build(kVertex, {}, kOtherFragment));
  kiv::ScreenQuad quad;
  ASSERT_TRUE(quad.Create());
  kiv::host::HostFramebuffer target(kWidth, kHeight);
  auto draw = [&] {
    target.Clear(0.0f, 0.0f, 1.0f, 0.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
    glViewport(0, 0, kWidth, kHeight);
    glUseProgram(program.Handle());
    quad.Draw();
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return target.ReadPixels();
  };
  const std::vector<std::uint8_t> pixels = draw();
  GLint vertexArray = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  EXPECT_EQ(vertexArray, 0) << "Draw leaves no vertex array bound";
  int off = 0;  // channels more than one step from 255 * (x + 0.5) / width etc.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &pixels[(y * kWidth + x) * 4];
      const double expected[4] = {255.0 * (x + 0.5) / kWidth, 255.0 * (y + 0.5) / kHeight, 0.0,
                                  255.0};
      for (int k = 0; k < 4; ++k) off += std::abs(p[k] - expected[k]) > 1.0 ? 1 : 0;
    }
  }
  EXPECT_EQ(off, 0);

  quad.Release();
  const std::vector<std::uint8_t> untouched = draw();
  for (std::size_t i = 0; i < untouched.size(); i += 4) {
    ASSERT_EQ(untouched[i + 2], 255) << "a released quad draws nothing";
  }
  program.Release();
}

// Plug-ins whose shaders do not build: one compiler message on standard output, no
// instance, and every program built before the failure released.
TEST_F(ProgramTest, PluginWithFailingShaderGivesNoInstance) {
  for (const char* stem : {"broken_shader", "broken_pre"}) {
    SCOPED_TRACE(stem);
    auto library = kiv::test::LoadLibrary(kiv::test::TestPluginPath(stem));
    ASSERT_TRUE(library);
    ffgl::Viewport viewport{0, 0, 64, 48};
    kiv::host::StreamCapture capture(stdout);
    const ffgl::Result result = library->Call(ffgl::kInstantiateGL, &viewport);
    const std::string output = capture.Finish();
    EXPECT_EQ(result, ffgl::kFailure);
    EXPECT_EQ(output.rfind("Fragment Shader error: ", 0), 0u) << output;
    EXPECT_EQ(kiv::test::CountOccurrences(output, "Shader error: "), 1) << output;
    EXPECT_EQ(kiv::test::LiveProgramObjects(), namesBefore_);
  }
}

}  // namespace
