/*
 * Compiles one shader stage from text and hands back either the compiled shader or the driver's
 * message.
 */
#include "gl/shader_text.h"

namespace kiv::gl {

Shader CompileShader(GLenum stage, std::string_view text, std::string* log) {
  Shader shader = MakeShader(stage);
  const GLchar* source = text.data();
  const auto length = static_cast<GLint>(text.size());
  // The explicit length means the text needs no closing NUL, which a string_view may lack.
  glShaderSource(shader.Id(), 1, &source, &length);
  glCompileShader(shader.Id());
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader.Id(), GL_COMPILE_STATUS, &compiled);
  // On success `log` is left untouched; on failure it must point to a string.
  if (compiled == GL_TRUE) return shader;
  *log = ShaderLog(shader.Id());
  shader.Release();
  return shader;
}

}  // namespace kiv::gl
