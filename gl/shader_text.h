#pragma once
// Compiling one shader stage, and the driver's logs.
#include <string>
#include <string_view>

#include "gl/objects.h"

namespace kiv::gl {

// The driver's message for a shader or a program, without the closing NUL.
std::string ShaderLog(GLuint shader);
std::string ProgramLog(GLuint program);

// The shader of `stage` compiled from `text`; on failure an empty owner (the failed
// shader already deleted) and the driver's message in `log`.
Shader CompileShader(GLenum stage, std::string_view text, std::string* log);

}  // namespace kiv::gl
