/*
 * Draws an input texture unchanged over the whole of a framebuffer with one shader pair built in
 * the constructor. The constructor compiles both stages and links them into program_, leaving it 0
 * on any failure, which Ready() reports. It also makes an empty vertex array, because the vertex
 * shader derives each corner from gl_VertexID. Draw binds the target, scales the texture
 * coordinates to the picture's share of its hardware texture, draws three vertices, and then
 * unbinds what it bound.
 */
#include "bench/plain_copy.h"

namespace kiv::bench {
namespace {

// One triangle over the viewport, positions from the vertex index.
constexpr const char* kVertex =
    "#version 410 core\n"
    "out vec2 uv;\n"
    "void main()\n{\n"
    "\tvec2 corner = vec2( gl_VertexID == 1 ? 2.0 : 0.0, gl_VertexID == 2 ? 2.0 : 0.0 );\n"
    "\tuv = corner;\n"
    "\tgl_Position = vec4( corner * 2.0 - 1.0, 0.0, 1.0 );\n}\n";
// maxUV shrinks uv so that sampling covers only the picture's share of the texture.
constexpr const char* kFragment =
    "#version 410 core\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D src;\n"
    "uniform vec2 maxUV;\n"
    "void main()\n{\n\tfragColor = texture( src, uv * maxUV );\n}\n";

// Returns 0 when compilation fails, deleting the shader first and reading no log; callers treat 0
// as failure.
GLuint Compile(GLenum stage, const char* text) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

PlainCopy::PlainCopy() {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertex);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragment);
  // Links only when both stages compiled; otherwise program_ stays 0.
  if (vertex != 0 && fragment != 0) {
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      glDeleteProgram(program_);
      program_ = 0;
    }
  }
  // Deletion of an attached shader waits until its program is deleted; GL silently ignores a 0
  // from a failed compile.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  // Made even without a program: a core context draws only with a vertex array bound, even one
  // with no attributes.
  glGenVertexArrays(1, &vertexArray_);
}

PlainCopy::~PlainCopy() {
  if (program_ != 0) glDeleteProgram(program_);
  if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
}

void PlainCopy::Draw(const host::InputTexture& input, const host::HostFramebuffer& target) const {
  glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
  glViewport(0, 0, target.Width(), target.Height());
  glUseProgram(program_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, input.Handle());
  glUniform1i(glGetUniformLocation(program_, "src"), 0);
  // For example, a 1920-wide picture in a 2048-wide hardware texture gives 0.9375.
  glUniform2f(glGetUniformLocation(program_, "maxUV"),
              static_cast<float>(input.Width()) / static_cast<float>(input.HardwareWidth()),
              static_cast<float>(input.Height()) / static_cast<float>(input.HardwareHeight()));
  glBindVertexArray(vertexArray_);
  // Vertex ids 0, 1 and 2 give clip positions (-1,-1), (3,-1) and (-1,3), so this one triangle
  // covers the viewport, with uv running 0 to 1 inside it.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace kiv::bench
