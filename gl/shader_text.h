#pragma once
// Compiling one shader stage, and the driver's logs.
#include <string>
#include <string_view>
#include <vector>

#include "gl/objects.h"

namespace kiv::gl {

namespace info_log {

template <void (*Parameter)(GLuint, GLenum, GLint*),
          void (*Text)(GLuint, GLsizei, GLsizei*, GLchar*)>
std::string Read(GLuint id) {
  GLint length = 0;
  Parameter(id, GL_INFO_LOG_LENGTH, &length);
  // Some drivers answer 0 for an empty log, others 1 for its NUL alone.
  std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  Text(id, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

// The loader's entry points are pointers filled at run time, so they cannot be
// template arguments themselves.
inline void ShaderLength(GLuint id, GLenum name, GLint* value) { glGetShaderiv(id, name, value); }
inline void ProgramLength(GLuint id, GLenum name, GLint* value) { glGetProgramiv(id, name, value); }
inline void ShaderText(GLuint id, GLsizei size, GLsizei* length, GLchar* text) {
  glGetShaderInfoLog(id, size, length, text);
}
inline void ProgramText(GLuint id, GLsizei size, GLsizei* length, GLchar* text) {
  glGetProgramInfoLog(id, size, length, text);
}

}  // namespace info_log

// The driver's message for a shader or a program, without the closing NUL.
inline std::string ShaderLog(GLuint shader) {
  return info_log::Read<info_log::ShaderLength, info_log::ShaderText>(shader);
}
inline std::string ProgramLog(GLuint program) {
  return info_log::Read<info_log::ProgramLength, info_log::ProgramText>(program);
}

// The shader of `stage` compiled from `text`; on failure an empty owner (the failed
// shader already deleted) and the driver's message in `log`.
Shader CompileShader(GLenum stage, std::string_view text, std::string* log);

}  // namespace kiv::gl
