#include "framework/shader_program.h"

#include "framework/program_cache.h"
#include "platform/gl_loader.h"
#include "platform/log.h"

namespace kiv {
namespace {

constexpr char kSeparator = '\x01';
constexpr char kVaryingEnd = '\x02';

std::string CacheKey(std::string_view vertex, std::string_view geometry, std::string_view fragment,
                     const std::vector<std::string>& varyings) {
  std::string key;
  key.reserve(vertex.size() + geometry.size() + fragment.size() + 8);
  key.append(vertex).push_back(kSeparator);
  key.append(geometry).push_back(kSeparator);
  key.append(fragment).push_back(kSeparator);
  for (const auto& name : varyings) key.append(name).push_back(kVaryingEnd);
  return key;
}

// Compiles one stage; on failure writes "<prefix><info log>" and returns false.
bool CompileStage(GLenum stage, std::string_view text, const char* prefix, GLuint& shader) {
  shader = glCreateShader(stage);
  const GLchar* source = text.data();
  const GLint length = static_cast<GLint>(text.size());
  glShaderSource(shader, 1, &source, &length);
  glCompileShader(shader);
  GLint status = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return true;
  GLint logLength = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
  std::string log(static_cast<std::size_t>(logLength) + 1, '\0');
  glGetShaderInfoLog(shader, logLength + 1, nullptr, log.data());
  log.resize(std::char_traits<char>::length(log.c_str()));
  platform::WriteLog((std::string(prefix) + log).c_str());
  return false;
}

}  // namespace

bool ShaderProgram::Build(std::string_view vertexText, std::string_view geometryText,
                          std::string_view fragmentText) {
  if (vertexText.empty()) return false;
  if (fragmentText.empty() && feedbackVaryings_.empty()) return false;
  Release();
  const void* context = platform::CurrentGlContext();
  std::string key = CacheKey(vertexText, geometryText, fragmentText, feedbackVaryings_);
  if (ProgramCacheEntry* entry = program_cache::Acquire(context, key)) {
    cacheEntry_ = entry;
    program_ = entry->program;
    uniformLocations_.clear();
    return true;
  }
  if (!CompileAndLink(vertexText, geometryText, fragmentText)) return false;
  DeleteShaders();
  cacheEntry_ = program_cache::Insert(context, std::move(key), program_);
  return true;
}

bool ShaderProgram::CompileAndLink(std::string_view vertexText, std::string_view geometryText,
                                   std::string_view fragmentText) {
  bool ok = CompileStage(GL_VERTEX_SHADER, vertexText, "Vertex Shader error: ", vertexShader_);
  if (ok && !geometryText.empty()) {
    ok = CompileStage(GL_GEOMETRY_SHADER, geometryText, "Geometry Shader error: ", geometryShader_);
  }
  if (ok && !fragmentText.empty()) {
    ok = CompileStage(GL_FRAGMENT_SHADER, fragmentText, "Fragment Shader error: ", fragmentShader_);
  }
  if (ok) {
    uniformLocations_.clear();
    program_ = glCreateProgram();
    glAttachShader(program_, vertexShader_);
    if (geometryShader_ != 0) glAttachShader(program_, geometryShader_);
    if (fragmentShader_ != 0) glAttachShader(program_, fragmentShader_);
    if (!feedbackVaryings_.empty()) {
      std::vector<const GLchar*> names;
      for (const auto& name : feedbackVaryings_) names.push_back(name.c_str());
      glTransformFeedbackVaryings(program_, static_cast<GLsizei>(names.size()), names.data(),
                                  GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program_);
    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
      // Link problems are reported under the fragment prefix whatever their cause.
      char log[1024] = {};
      glGetProgramInfoLog(program_, sizeof log, nullptr, log);
      platform::WriteLog((std::string("Fragment Shader error: ") + log).c_str());
      ok = false;
    }
  }
  if (!ok) Release();
  return ok;
}

void ShaderProgram::DeleteShaders() {
  for (GLuint* shader : {&vertexShader_, &geometryShader_, &fragmentShader_}) {
    if (*shader == 0) continue;
    if (program_ != 0) glDetachShader(program_, *shader);
    glDeleteShader(*shader);
    *shader = 0;
  }
}

void ShaderProgram::Release() {
  if (cacheEntry_ != nullptr) {
    ProgramCacheEntry* entry = cacheEntry_;
    cacheEntry_ = nullptr;
    program_cache::Release(entry);
    program_ = 0;
  }
  DeleteShaders();
  if (program_ != 0) {
    glDeleteProgram(program_);
    program_ = 0;
  }
  uniformLocations_.clear();
}

GLint ShaderProgram::UniformLocation(const std::string& name) {
  auto it = uniformLocations_.find(name);
  if (it != uniformLocations_.end()) return it->second;
  const GLint location = program_ != 0 ? glGetUniformLocation(program_, name.c_str()) : -1;
  uniformLocations_.emplace(name, location);
  return location;
}

// A name the program does not have (location -1) costs no GL call.
void ShaderProgram::SetUniform(const std::string& name, float x) {
  const GLint location = UniformLocation(name);
  if (location >= 0) glUniform1f(location, x);
}
void ShaderProgram::SetUniform(const std::string& name, float x, float y) {
  const GLint location = UniformLocation(name);
  if (location >= 0) glUniform2f(location, x, y);
}
void ShaderProgram::SetUniform(const std::string& name, float x, float y, float z) {
  const GLint location = UniformLocation(name);
  if (location >= 0) glUniform3f(location, x, y, z);
}
void ShaderProgram::SetUniform(const std::string& name, float x, float y, float z, float w) {
  const GLint location = UniformLocation(name);
  if (location >= 0) glUniform4f(location, x, y, z, w);
}
void ShaderProgram::SetUniform(const std::string& name, int value) {
  const GLint location = UniformLocation(name);
  if (location >= 0) glUniform1i(location, value);
}

}  // namespace kiv
