#pragma once
// Move-only owners of the preview's own GL objects. Each needs its context
// current when made and when destroyed; an owner of id 0 frees nothing.
#include <string>
#include <string_view>
#include <utility>

#include "platform/gl.h"

namespace kiv::preview {

// An id and the call that deletes it.
template <void (*Delete)(GLuint)>
class GlName {
 public:
  GlName() = default;
  explicit GlName(GLuint id) : id_(id) {}
  ~GlName() {
    if (id_ != 0) Delete(id_);
  }
  GlName(GlName&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  GlName& operator=(GlName&& other) noexcept {
    if (this != &other) {
      if (id_ != 0) Delete(id_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;

  GLuint Id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

 private:
  GLuint id_ = 0;
};

void DeleteProgram(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteSampler(GLuint id);

using GlProgram = GlName<DeleteProgram>;
using GlVertexArray = GlName<DeleteVertexArray>;
using GlSampler = GlName<DeleteSampler>;

// Compiles and links; an empty program with `error` naming the failing stage
// and the driver's message otherwise.
GlProgram BuildProgram(std::string_view vertexText, std::string_view fragmentText,
                       std::string* error);

GlVertexArray MakeVertexArray();
// Linear filtering, clamped at the edges, for pictures shown scaled.
GlSampler MakeLinearSampler();

}  // namespace kiv::preview
