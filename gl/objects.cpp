/*
 * Builds an owner for each kind of GL object. Most names come from the glGen calls through one
 * generic helper, while programs and shaders come from glCreateProgram and glCreateShader. The
 * Delete functions are the calls the owners run on Release.
 */
#include "gl/objects.h"

namespace kiv::gl {
namespace {

template <typename Owner, void (*Generate)(GLsizei, GLuint*)>
Owner Generated() {
  // Starts at 0, so a generate call that writes no name yields an empty owner.
  GLuint id = 0;
  // Asks for exactly one name; the owner takes that id and deletes it on Release.
  Generate(1, &id);
  return Owner(id);
}

// The loader's entry points are pointers filled at run time, so they cannot be
// template arguments themselves.
void GenerateTextures(GLsizei n, GLuint* ids) { glGenTextures(n, ids); }
void GenerateFramebuffers(GLsizei n, GLuint* ids) { glGenFramebuffers(n, ids); }
void GenerateVertexArrays(GLsizei n, GLuint* ids) { glGenVertexArrays(n, ids); }
void GenerateBuffers(GLsizei n, GLuint* ids) { glGenBuffers(n, ids); }
void GenerateQueries(GLsizei n, GLuint* ids) { glGenQueries(n, ids); }
void GenerateSamplers(GLsizei n, GLuint* ids) { glGenSamplers(n, ids); }

}  // namespace

// Each passes the single id by address, because the plural delete calls take an array.
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void DeleteProgram(GLuint id) { glDeleteProgram(id); }
void DeleteShader(GLuint id) { glDeleteShader(id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteQuery(GLuint id) { glDeleteQueries(1, &id); }
void DeleteSampler(GLuint id) { glDeleteSamplers(1, &id); }

Texture MakeTexture() { return Generated<Texture, GenerateTextures>(); }
Framebuffer MakeFramebuffer() { return Generated<Framebuffer, GenerateFramebuffers>(); }
// glCreateProgram and glCreateShader return the name directly, or 0 when GL cannot make one, so
// they need no generate wrapper.
Program MakeProgram() { return Program(glCreateProgram()); }
Shader MakeShader(GLenum stage) { return Shader(glCreateShader(stage)); }
VertexArray MakeVertexArray() { return Generated<VertexArray, GenerateVertexArrays>(); }
Buffer MakeBuffer() { return Generated<Buffer, GenerateBuffers>(); }
Query MakeQuery() { return Generated<Query, GenerateQueries>(); }
Sampler MakeSampler() { return Generated<Sampler, GenerateSamplers>(); }

}  // namespace kiv::gl
