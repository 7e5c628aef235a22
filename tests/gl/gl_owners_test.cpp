// The GL owners on a real context: each kind makes a live object, Release() deletes it
// while the context is current, and an owner going out of scope leaves it alone.
#include <gtest/gtest.h>

#include <utility>

#include "gl/color_target.h"
#include "gl/objects.h"
#include "gl/shader_text.h"
#include "support/gl_test_env.h"

namespace {

namespace gl = kiv::gl;

// Generated names become objects when first bound (a query when first begun); then
// GL's glIs* tells whether the object is alive.
struct TextureKind {
  static gl::Texture Make() { return gl::MakeTexture(); }
  static void Realise(GLuint id) {
    // Binding the generated name once gives it a texture object, so glIsTexture can report it;
    // binding 0 afterwards leaves no test texture on the unit.
    glBindTexture(GL_TEXTURE_2D, id);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  static bool Alive(GLuint id) { return glIsTexture(id) == GL_TRUE; }
  static void Delete(GLuint id) { glDeleteTextures(1, &id); }
};
struct FramebufferKind {
  static gl::Framebuffer Make() { return gl::MakeFramebuffer(); }
  static void Realise(GLuint id) {
    // The previous framebuffer binding is read and put back, so the context's own framebuffer
    // stays bound for later cases.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, id);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  }
  static bool Alive(GLuint id) { return glIsFramebuffer(id) == GL_TRUE; }
  static void Delete(GLuint id) { glDeleteFramebuffers(1, &id); }
};
struct ProgramKind {
  static gl::Program Make() { return gl::MakeProgram(); }
  // No binding step: MakeLive still expects the program to be alive straight after Make, and the
  // same holds for shaders and samplers below.
  static void Realise(GLuint) {}
  static bool Alive(GLuint id) { return glIsProgram(id) == GL_TRUE; }
  static void Delete(GLuint id) { glDeleteProgram(id); }
};
struct ShaderKind {
  static gl::Shader Make() { return gl::MakeShader(GL_FRAGMENT_SHADER); }
  static void Realise(GLuint) {}
  static bool Alive(GLuint id) { return glIsShader(id) == GL_TRUE; }
  static void Delete(GLuint id) { glDeleteShader(id); }
};
struct VertexArrayKind {
  static gl::VertexArray Make() { return gl::MakeVertexArray(); }
  static void Realise(GLuint id) {
    glBindVertexArray(id);
    glBindVertexArray(0);
  }
  static bool Alive(GLuint id) { return glIsVertexArray(id) == GL_TRUE; }
  static void Delete(GLuint id) { glDeleteVertexArrays(1, &id); }
};
struct BufferKind {
  static gl::Buffer Make() { return gl::MakeBuffer(); }
  static void Realise(GLuint id) {
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, id);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
  }
  static bool Alive(GLuint id) { return glIsBuffer(id) == GL_TRUE; }
  static void Delete(GLuint id) { glDeleteBuffers(1, &id); }
};
struct QueryKind {
  static gl::Query Make() { return gl::MakeQuery(); }
  static void Realise(GLuint id) {
    // Ending the query at once leaves no query active when the next case begins its own.
    glBeginQuery(GL_SAMPLES_PASSED, id);
    glEndQuery(GL_SAMPLES_PASSED);
  }
  static bool Alive(GLuint id) { return glIsQuery(id) == GL_TRUE; }
  static void Delete(GLuint id) { glDeleteQueries(1, &id); }
};
struct SamplerKind {
  static gl::Sampler Make() { return gl::MakeSampler(); }
  static void Realise(GLuint) {}
  static bool Alive(GLuint id) { return glIsSampler(id) == GL_TRUE; }
  static void Delete(GLuint id) { glDeleteSamplers(1, &id); }
};

template <typename Kind>
class GlOwner : public testing::Test {
 protected:
  // Every case needs a current context. TearDown then fails any case that left a GL error behind,
  // such as a delete of a name that is no longer valid.
  void SetUp() override { kiv::test::Context(); }
  void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

  // Checks that each owner starts with a nonzero id that GL reports alive after Realise. The owner
  // is returned by value, so each owner type must be movable.
  static decltype(Kind::Make()) MakeLive() {
    auto owner = Kind::Make();
    EXPECT_NE(owner.Id(), 0u);
    Kind::Realise(owner.Id());
    EXPECT_TRUE(Kind::Alive(owner.Id()));
    return owner;
  }
};

using Kinds = testing::Types<TextureKind, FramebufferKind, ProgramKind, ShaderKind, VertexArrayKind,
                             BufferKind, QueryKind, SamplerKind>;
TYPED_TEST_SUITE(GlOwner, Kinds);

TYPED_TEST(GlOwner, ReleaseDeletesTheObject) {
  auto owner = TestFixture::MakeLive();
  // The id is copied before Release, because Release sets the owner's id to 0 and GL is asked
  // about the old name afterwards.
  const GLuint id = owner.Id();
  owner.Release();
  EXPECT_EQ(owner.Id(), 0u);
  EXPECT_FALSE(TypeParam::Alive(id));
}

TYPED_TEST(GlOwner, OutOfScopeLeavesTheObjectAlone) {
  GLuint id = 0;
  {
    auto owner = TestFixture::MakeLive();
    id = owner.Id();
  }
  EXPECT_TRUE(TypeParam::Alive(id));
  TypeParam::Delete(id);
}

TYPED_TEST(GlOwner, MovedObjectIsReleasedByItsNewOwnerOnly) {
  auto from = TestFixture::MakeLive();
  auto kept = TestFixture::MakeLive();
  const GLuint id = from.Id();
  const GLuint replaced = kept.Id();
  // Move assignment deletes the object kept held before, then takes over from's object. from is
  // left so that its Release deletes nothing, as the next checks show.
  kept = std::move(from);
  EXPECT_FALSE(TypeParam::Alive(replaced));
  from.Release();
  EXPECT_TRUE(TypeParam::Alive(id));
  kept.Release();
  EXPECT_FALSE(TypeParam::Alive(id));
}

class GlOwnerTargets : public testing::Test {
 protected:
  void SetUp() override { kiv::test::Context(); }
};

TEST_F(GlOwnerTargets, ColorTargetDrawsIntoItsTextureAndReleasesBoth) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  gl::ColorTarget target;
  // Create leaves the target's framebuffer bound, as the check below shows, so the previous
  // binding saved above is put back once the attachment has been checked.
  ASSERT_TRUE(target.Create(4, 2, GL_RGBA8, GL_NEAREST, true));
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), target.Framebuffer());
  EXPECT_EQ(target.Width(), 4);
  EXPECT_EQ(target.Height(), 2);
  GLint attached = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
  EXPECT_EQ(static_cast<GLuint>(attached), target.Texture());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  const GLuint framebuffer = target.Framebuffer();
  const GLuint texture = target.Texture();
  target.Release();
  EXPECT_FALSE(target.Exists());
  EXPECT_FALSE(glIsFramebuffer(framebuffer));
  EXPECT_FALSE(glIsTexture(texture));
  // Release deletes the framebuffer and the texture, but Width() still reports 4.
  EXPECT_EQ(target.Width(), 4);
}

TEST_F(GlOwnerTargets, CompileShaderGivesTheDriversMessageAndNoShader) {
  std::string log;
  gl::Shader good =
      gl::CompileShader(GL_FRAGMENT_SHADER, "#version 410 core\nvoid main() {}\n", &log);
  EXPECT_TRUE(good);
  EXPECT_TRUE(log.empty());
  good.Release();
  gl::Shader bad =
      gl::CompileShader(GL_FRAGMENT_SHADER, "#version 410 core\nvoid main() { nope; }\n", &log);
  EXPECT_FALSE(bad);
  EXPECT_NE(log.find("nope"), std::string::npos) << log;
}

}  // namespace
