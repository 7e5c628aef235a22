#pragma once
// One move-only owner per kind of GL object. An owner of id 0 holds nothing. The
// destructor frees nothing on the GPU, since the context may no longer be current
// then: Release() deletes the object and must run with its context current.
#include <utility>

#include "platform/gl.h"

namespace kiv::gl {

// An id and the call that deletes it.
template <void (*Delete)(GLuint)>
class Object {
 public:
  Object() = default;
  explicit Object(GLuint id) : id_(id) {}
  ~Object() = default;
  Object(Object&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  // An owner assigned over is released first, so nothing leaks: its context must be
  // current, as for Release().
  Object& operator=(Object&& other) noexcept {
    if (this != &other) {
      Release();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  void Release() {
    if (id_ != 0) Delete(std::exchange(id_, 0));
  }
  // Gives the object up without deleting it: the id becomes the caller's to delete.
  GLuint Surrender() { return std::exchange(id_, 0); }

  GLuint Id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

 private:
  GLuint id_ = 0;
};

// The loader's entry points are pointers filled at run time, so they cannot be
// template arguments themselves. Inline, so a binary carries only the kinds it uses.
inline void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
inline void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
inline void DeleteProgram(GLuint id) { glDeleteProgram(id); }
inline void DeleteShader(GLuint id) { glDeleteShader(id); }
inline void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
inline void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
inline void DeleteQuery(GLuint id) { glDeleteQueries(1, &id); }
inline void DeleteSampler(GLuint id) { glDeleteSamplers(1, &id); }

using Texture = Object<DeleteTexture>;
using Framebuffer = Object<DeleteFramebuffer>;
using Program = Object<DeleteProgram>;
using Shader = Object<DeleteShader>;
using VertexArray = Object<DeleteVertexArray>;
using Buffer = Object<DeleteBuffer>;
using Query = Object<DeleteQuery>;
using Sampler = Object<DeleteSampler>;

namespace generate {

template <typename Owner, void (*Generate)(GLsizei, GLuint*)>
Owner One() {
  GLuint id = 0;
  Generate(1, &id);
  return Owner(id);
}

inline void Textures(GLsizei n, GLuint* ids) { glGenTextures(n, ids); }
inline void Framebuffers(GLsizei n, GLuint* ids) { glGenFramebuffers(n, ids); }
inline void VertexArrays(GLsizei n, GLuint* ids) { glGenVertexArrays(n, ids); }
inline void Buffers(GLsizei n, GLuint* ids) { glGenBuffers(n, ids); }
inline void Queries(GLsizei n, GLuint* ids) { glGenQueries(n, ids); }
inline void Samplers(GLsizei n, GLuint* ids) { glGenSamplers(n, ids); }

}  // namespace generate

// New names, with the context current; an owner of id 0 when GL gives none. Names
// that are only generated become objects when first bound.
inline Texture MakeTexture() { return generate::One<Texture, generate::Textures>(); }
inline Framebuffer MakeFramebuffer() {
  return generate::One<Framebuffer, generate::Framebuffers>();
}
inline Program MakeProgram() { return Program(glCreateProgram()); }
inline Shader MakeShader(GLenum stage) { return Shader(glCreateShader(stage)); }
inline VertexArray MakeVertexArray() {
  return generate::One<VertexArray, generate::VertexArrays>();
}
inline Buffer MakeBuffer() { return generate::One<Buffer, generate::Buffers>(); }
inline Query MakeQuery() { return generate::One<Query, generate::Queries>(); }
inline Sampler MakeSampler() { return generate::One<Sampler, generate::Samplers>(); }

}  // namespace kiv::gl
