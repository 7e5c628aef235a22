/*
 * Builds shader programs through the process-wide program cache and sets their uniforms. Build
 * looks for a program linked from the same texts and feedback varyings on the current context and
 * shares it. Only on a miss does it compile and link, then insert the result with one reference.
 * Release returns the reference, so the cache deletes the GL program. Uniform locations are looked
 * up once per name and remembered, misses included, until the next Release.
 */
#include "framework/shader_program.h"

#include "framework/program_cache.h"
#include "gl/shader_text.h"
#include "platform/gl_loader.h"
#include "platform/log.h"

namespace kiv {
namespace {

// Separators between the parts of the key. An empty geometry text still leaves its separator, so
// ("a","","b") and ("a","b","") give different keys.
constexpr char kSeparator = '\x01';
constexpr char kVaryingEnd = '\x02';

std::string CacheKey(std::string_view vertex, std::string_view geometry, std::string_view fragment,
                     const std::vector<std::string>& varyings) {
  std::string key;
  key.reserve(vertex.size() + geometry.size() + fragment.size() + 8);
  key.append(vertex).push_back(kSeparator);
  key.append(geometry).push_back(kSeparator);
  key.append(fragment).push_back(kSeparator);
  // Each varying ends with its own mark, so an empty list and a single empty name give different
  // keys.
  for (const auto& name : varyings) key.append(name).push_back(kVaryingEnd);
  return key;
}

// Compiles one stage; on failure writes "<prefix><info log>" and returns false.
bool CompileStage(GLenum stage, std::string_view text, const char* prefix, gl::Shader& shader) {
  std::string log;
  shader = gl::CompileShader(stage, text, &log);
  if (shader) return true;
  platform::WriteLog((std::string(prefix) + log).c_str());
  return false;
}

// The linked program, or none after logging why.
gl::Program CompileAndLink(std::string_view vertexText, std::string_view geometryText,
                           std::string_view fragmentText,
                           const std::vector<std::string>& feedbackVaryings) {
  gl::Shader shaders[3];
  // Stages compile in order and stop at the first failure. An empty geometry or fragment text
  // skips that stage and leaves its slot empty.
  bool ok = CompileStage(GL_VERTEX_SHADER, vertexText, "Vertex Shader error: ", shaders[0]);
  if (ok && !geometryText.empty()) {
    ok = CompileStage(GL_GEOMETRY_SHADER, geometryText, "Geometry Shader error: ", shaders[1]);
  }
  if (ok && !fragmentText.empty()) {
    ok = CompileStage(GL_FRAGMENT_SHADER, fragmentText, "Fragment Shader error: ", shaders[2]);
  }
  gl::Program program;
  if (ok) {
    program = gl::MakeProgram();
    for (const gl::Shader& shader : shaders) {
      // Empty slots are skipped, so a vertex-only program for transform feedback links with just
      // its vertex shader.
      if (shader) glAttachShader(program.Id(), shader.Id());
    }
    // Varyings must be named before linking to take effect. Interleaved mode writes all captured
    // outputs into one buffer, vertex after vertex.
    if (!feedbackVaryings.empty()) {
      std::vector<const GLchar*> names;
      for (const auto& name : feedbackVaryings) names.push_back(name.c_str());
      glTransformFeedbackVaryings(program.Id(), static_cast<GLsizei>(names.size()), names.data(),
                                  GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program.Id());
    GLint status = GL_FALSE;
    glGetProgramiv(program.Id(), GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
      // Link problems are reported under the fragment prefix whatever their cause.
      char log[1024] = {};
      // The info log is cut to 1023 characters plus the terminating zero.
      glGetProgramInfoLog(program.Id(), sizeof log, nullptr, log);
      platform::WriteLog((std::string("Fragment Shader error: ") + log).c_str());
      ok = false;
    }
  }
  // A linked program keeps what it needs of its shaders.
  for (gl::Shader& shader : shaders) {
    // Shaders are detached before release, so deleting them frees them now rather than when the
    // program goes.
    if (shader && program) glDetachShader(program.Id(), shader.Id());
    shader.Release();
  }
  // On any failure the program, if one was made, is deleted and an empty one is returned.
  if (!ok) program.Release();
  return program;
}

}  // namespace

bool ShaderProgram::Build(std::string_view vertexText, std::string_view geometryText,
                          std::string_view fragmentText) {
  // A program needs a vertex stage, and either a fragment stage or varyings to capture.
  if (vertexText.empty()) return false;
  if (fragmentText.empty() && feedbackVaryings_.empty()) return false;
  // The old program's reference is dropped before the lookup, even if the build then fails; a
  // failed build leaves no program.
  Release();
  const void* context = platform::CurrentGlContext();
  std::string key = CacheKey(vertexText, geometryText, fragmentText, feedbackVaryings_);
  if (ProgramCacheEntry* entry = program_cache::Acquire(context, key)) {
    cacheEntry_ = entry;
    program_ = entry->program;
    uniformLocations_.clear();
    return true;
  }
  gl::Program linked = CompileAndLink(vertexText, geometryText, fragmentText, feedbackVaryings_);
  if (!linked) return false;
  // From here the name belongs to the cache entry, which deletes it on the last Release.
  program_ = linked.Surrender();
  cacheEntry_ = program_cache::Insert(context, std::move(key), program_);
  return true;
}

void ShaderProgram::Release() {
  // cacheEntry_ is cleared before the cache call, so it never points at an entry that has been
  // removed.
  if (cacheEntry_ != nullptr) {
    ProgramCacheEntry* entry = cacheEntry_;
    cacheEntry_ = nullptr;
    program_cache::Release(entry);
  }
  program_ = 0;
  uniformLocations_.clear();
}

GLint ShaderProgram::UniformLocation(const std::string& name) {
  // Misses are stored as -1 too, so a name the program lacks asks GL only once.
  auto it = uniformLocations_.find(name);
  if (it != uniformLocations_.end()) return it->second;
  // Without a program every name resolves to -1, and that result stays cached until Release clears
  // the map.
  const GLint location = program_ != 0 ? glGetUniformLocation(program_, name.c_str()) : -1;
  uniformLocations_.emplace(name, location);
  return location;
}

// A name the program does not have (location -1) costs no GL call.
void ShaderProgram::SetUniform(const std::string& name, float x) {
  // glUniform writes to the program currently in use, so the caller must have bound this one with
  // glUseProgram.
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
  // The integer form also sets sampler uniforms to a texture unit index.
  const GLint location = UniformLocation(name);
  if (location >= 0) glUniform1i(location, value);
}

}  // namespace kiv
