#include "tools/preview/gl_objects.h"

#include <vector>

namespace kiv::preview {
namespace {

std::string ShaderLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

std::string ProgramLog(GLuint program) {
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

// A compiled shader, or 0 with `error` set.
GLuint Compile(GLenum stage, std::string_view text, const char* stageName, std::string* error) {
  const GLuint shader = glCreateShader(stage);
  const char* source = text.data();
  const auto length = static_cast<GLint>(text.size());
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  *error = std::string(stageName) + " shader of the preview does not compile: " + ShaderLog(shader);
  glDeleteShader(shader);
  return 0;
}

}  // namespace

void DeleteProgram(GLuint id) { glDeleteProgram(id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteSampler(GLuint id) { glDeleteSamplers(1, &id); }

GlProgram BuildProgram(std::string_view vertexText, std::string_view fragmentText,
                       std::string* error) {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexText, "vertex", error);
  if (vertex == 0) return GlProgram();
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentText, "fragment", error);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return GlProgram();
  }
  GlProgram program(glCreateProgram());
  glAttachShader(program.Id(), vertex);
  glAttachShader(program.Id(), fragment);
  glLinkProgram(program.Id());
  // The program keeps what it needs once linked.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program.Id(), GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    *error = "the preview's program does not link: " + ProgramLog(program.Id());
    return GlProgram();
  }
  return program;
}

GlVertexArray MakeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return GlVertexArray(id);
}

GlSampler MakeLinearSampler() {
  GLuint id = 0;
  glGenSamplers(1, &id);
  glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(id, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(id, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return GlSampler(id);
}

}  // namespace kiv::preview
