#include "gl/shader_text.h"

#include <vector>

namespace kiv::gl {
namespace {

template <void (*Parameter)(GLuint, GLenum, GLint*),
          void (*InfoLog)(GLuint, GLsizei, GLsizei*, GLchar*)>
std::string Log(GLuint id) {
  GLint length = 0;
  Parameter(id, GL_INFO_LOG_LENGTH, &length);
  // Some drivers answer 0 for an empty log, others 1 for its NUL alone.
  std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  InfoLog(id, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

// The loader's entry points are pointers filled at run time, so they cannot be
// template arguments themselves.
void ShaderParameter(GLuint id, GLenum name, GLint* value) { glGetShaderiv(id, name, value); }
void ProgramParameter(GLuint id, GLenum name, GLint* value) { glGetProgramiv(id, name, value); }
void ShaderInfoLog(GLuint id, GLsizei size, GLsizei* length, GLchar* text) {
  glGetShaderInfoLog(id, size, length, text);
}
void ProgramInfoLog(GLuint id, GLsizei size, GLsizei* length, GLchar* text) {
  glGetProgramInfoLog(id, size, length, text);
}

}  // namespace

std::string ShaderLog(GLuint shader) { return Log<ShaderParameter, ShaderInfoLog>(shader); }
std::string ProgramLog(GLuint program) { return Log<ProgramParameter, ProgramInfoLog>(program); }

Shader CompileShader(GLenum stage, std::string_view text, std::string* log) {
  Shader shader = MakeShader(stage);
  const GLchar* source = text.data();
  const auto length = static_cast<GLint>(text.size());
  glShaderSource(shader.Id(), 1, &source, &length);
  glCompileShader(shader.Id());
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader.Id(), GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  *log = ShaderLog(shader.Id());
  shader.Release();
  return shader;
}

}  // namespace kiv::gl
