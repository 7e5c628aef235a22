#pragma once
// The six-vertex full-screen quad every pass draws: attribute 0 position (x, y, z),
// attribute 1 texture coordinate (u, v), from (0, 0) lower left to (1, 1) upper right.
#include "gl/objects.h"

namespace kiv {

class ScreenQuad {
 public:
  ScreenQuad() = default;
  ~ScreenQuad() = default;  // GL names are released by Release() with the context current
  ScreenQuad(const ScreenQuad&) = delete;
  ScreenQuad& operator=(const ScreenQuad&) = delete;

  bool Create();
  void Release();
  bool Ready() const { return vertexArray_ && buffer_; }
  // Does nothing while the quad is missing.
  void Draw() const;

 private:
  gl::VertexArray vertexArray_;
  gl::Buffer buffer_;
};

}  // namespace kiv
