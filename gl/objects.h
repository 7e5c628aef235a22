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

void DeleteTexture(GLuint id);
void DeleteFramebuffer(GLuint id);
void DeleteProgram(GLuint id);
void DeleteShader(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteBuffer(GLuint id);
void DeleteQuery(GLuint id);
void DeleteSampler(GLuint id);

using Texture = Object<DeleteTexture>;
using Framebuffer = Object<DeleteFramebuffer>;
using Program = Object<DeleteProgram>;
using Shader = Object<DeleteShader>;
using VertexArray = Object<DeleteVertexArray>;
using Buffer = Object<DeleteBuffer>;
using Query = Object<DeleteQuery>;
using Sampler = Object<DeleteSampler>;

// New names, with the context current; an owner of id 0 when GL gives none. Names
// that are only generated become objects when first bound.
Texture MakeTexture();
Framebuffer MakeFramebuffer();
Program MakeProgram();
Shader MakeShader(GLenum stage);
VertexArray MakeVertexArray();
Buffer MakeBuffer();
Query MakeQuery();
Sampler MakeSampler();

}  // namespace kiv::gl
