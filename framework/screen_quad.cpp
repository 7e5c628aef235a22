/*
 * Builds and draws the full-screen quad. Create uploads the fixed vertex table into one buffer and
 * records its layout in one vertex array; Draw binds that array for six vertices. Create releases
 * any earlier names first, so it may be called again.
 */
#include "framework/screen_quad.h"

namespace kiv {
namespace {

// u, v, x, y, z per vertex.
constexpr GLfloat kVertices[6][5] = {
    {0, 1, -1, 1, 0},  {1, 1, 1, 1, 0}, {0, 0, -1, -1, 0},
    {0, 0, -1, -1, 0}, {1, 1, 1, 1, 0}, {1, 0, 1, -1, 0},
};
// Each vertex is five floats. The position is read from an offset of two floats, and the texture
// coordinate from offset 0.
constexpr GLsizei kStride = 5 * sizeof(GLfloat);

}  // namespace

bool ScreenQuad::Create() {
  Release();
  vertexArray_ = gl::MakeVertexArray();
  buffer_ = gl::MakeBuffer();
  // If either name is missing, both are released so Ready() stays false.
  if (!vertexArray_ || !buffer_) {
    Release();
    return false;
  }
  // The vertex array does not keep the GL_ARRAY_BUFFER binding, so the caller's binding is saved
  // and restored by hand.
  GLint previousBuffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
  glBindVertexArray(vertexArray_.Id());
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.Id());
  glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kStride, nullptr);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  // Unbound so that later attribute calls cannot alter the quad's layout.
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
  return true;
}

void ScreenQuad::Release() {
  buffer_.Release();
  vertexArray_.Release();
}

void ScreenQuad::Draw() const {
  if (!Ready()) return;
  glBindVertexArray(vertexArray_.Id());
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
}

}  // namespace kiv
