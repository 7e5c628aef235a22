#pragma once
// Helpers shared by the host-contract GL tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/gl.h"
#include "support/gl_test_env.h"

namespace kiv::test {

// A private copy of a plug-in file, loaded as a library of its own: its process-wide
// state (prototype, GL-loading record, clock variant) starts fresh whatever other
// tests of this process did with the original.
inline std::unique_ptr<host::PluginLibrary> LoadFreshCopy(const std::string& path) {
  static int copies = 0;
  const std::filesystem::path copy =
      std::filesystem::temp_directory_path() /
      ("kiv_copy_" + std::to_string(getpid()) + "_" + std::to_string(++copies) + ".so");
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  auto library = LoadLibrary(copy.string());
  std::filesystem::remove(copy);  // the mapping stays valid
  return library;
}

// After a frame call that failed: the draw framebuffer and the viewport are the ones the host
// set, and no program is left bound. Unbinds the framebuffer afterwards.
inline void ExpectHostBindingsKept(GLuint framebuffer, const std::vector<GLint>& viewport) {
  GLint binding = 0, program = 0, seen[4] = {};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &binding);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_VIEWPORT, seen);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  EXPECT_EQ(static_cast<GLuint>(binding), framebuffer);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(std::vector<GLint>(seen, seen + 4), viewport);
}

inline int CountOccurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) {
    ++count;
  }
  return count;
}

// Names of the program and shader objects alive in the current context. Shaders and
// programs share one name space; the scan bound is far above what a test run creates.
inline std::set<GLuint> LiveProgramObjects() {
  std::set<GLuint> names;
  for (GLuint name = 1; name < 16384; ++name) {
    if (glIsProgram(name) == GL_TRUE || glIsShader(name) == GL_TRUE) names.insert(name);
  }
  return names;
}

// Every GL object alive in the current context, by kind. GL cannot list its objects, so
// names are probed up to a bound that LiveGlObjects() sets from the names GL hands out next.
struct GlObjects {
  std::set<GLuint> programs, shaders, textures, framebuffers, buffers, vertexArrays, queries;
  bool operator==(const GlObjects& o) const {
    return programs == o.programs && shaders == o.shaders && textures == o.textures &&
           framebuffers == o.framebuffers && buffers == o.buffers &&
           vertexArrays == o.vertexArrays && queries == o.queries;
  }
};

inline std::ostream& operator<<(std::ostream& os, const GlObjects& objects) {
  auto list = [&os](const char* kind, const std::set<GLuint>& names) {
    os << kind << " {";
    for (GLuint name : names) os << " " << name;
    os << " } ";
  };
  list("programs", objects.programs);
  list("shaders", objects.shaders);
  list("textures", objects.textures);
  list("framebuffers", objects.framebuffers);
  list("buffers", objects.buffers);
  list("vertex arrays", objects.vertexArrays);
  list("queries", objects.queries);
  return os;
}

inline GlObjects LiveGlObjects() {
  // The next names GL would hand out show how far the names in use reach; the scan goes
  // to twice the highest of them (at least 8192), since a long test run in one context
  // moves them up even when every object of it has been deleted.
  GLuint fresh[4] = {};
  glGenTextures(1, &fresh[0]);
  glGenFramebuffers(1, &fresh[1]);
  glGenBuffers(1, &fresh[2]);
  glGenVertexArrays(1, &fresh[3]);
  const GLuint query = [] {
    GLuint name = 0;
    glGenQueries(1, &name);
    return name;
  }();
  glDeleteTextures(1, &fresh[0]);
  glDeleteFramebuffers(1, &fresh[1]);
  glDeleteBuffers(1, &fresh[2]);
  glDeleteVertexArrays(1, &fresh[3]);
  glDeleteQueries(1, &query);
  GLuint bound = 8192;
  for (GLuint name : {fresh[0], fresh[1], fresh[2], fresh[3], query}) {
    bound = std::max(bound, 2 * name);
  }
  GlObjects objects;
  for (GLuint name = 1; name < bound; ++name) {
    if (glIsProgram(name) == GL_TRUE) objects.programs.insert(name);
    if (glIsShader(name) == GL_TRUE) objects.shaders.insert(name);
    if (glIsTexture(name) == GL_TRUE) objects.textures.insert(name);
    if (glIsFramebuffer(name) == GL_TRUE) objects.framebuffers.insert(name);
    if (glIsBuffer(name) == GL_TRUE) objects.buffers.insert(name);
    if (glIsVertexArray(name) == GL_TRUE) objects.vertexArrays.insert(name);
    if (glIsQuery(name) == GL_TRUE) objects.queries.insert(name);
  }
  return objects;
}

// What the uniform probe plug-in (tests/plugins/uniform_probe.cpp) wrote: one 32-bit
// word per column of 16, read from the middle of each column so that a bilinear
// upscale of the picture would not disturb it.
struct ProbeValues {
  float time, deltaTime;
  std::int32_t frame;
  float resolutionX, resolutionY, bpm, phase, strips, renderScale;
};

inline ProbeValues ReadProbe(const host::HostFramebuffer& target) {
  const std::vector<std::uint8_t> pixels = target.ReadPixels();
  auto word = [&](int column) {
    const int x = (2 * column + 1) * target.Width() / 32;
    const int y = target.Height() / 2;
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * target.Width() + x) * 4];
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  };
  auto number = [&](int column) {
    const std::uint32_t bits = word(column);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  };
  return {number(0), number(1), static_cast<std::int32_t>(word(2)),
          number(3), number(4), number(5),
          number(6), number(7), number(8)};
}

}  // namespace kiv::test
