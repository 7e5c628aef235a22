/*
 * Builds the preview's GL program from two shader sources, and a sampler for scaled pictures, on
 * the gl:: owners; each failure returns an empty owner and writes why into `error`.
 */
#include "tools/preview/gl_objects.h"

#include "gl/shader_text.h"

namespace kiv::preview {
namespace {

// A compiled shader, or none with `error` set.
gl::Shader Compile(GLenum stage, std::string_view text, const char* stageName, std::string* error) {
  std::string log;
  gl::Shader shader = gl::CompileShader(stage, text, &log);
  // Only a failing stage writes `error`, and it prefixes the stage's name to the driver log, so
  // callers test the returned object, not the string.
  if (!shader) *error = std::string(stageName) + " shader of the preview does not compile: " + log;
  return shader;
}

}  // namespace

gl::Program BuildProgram(std::string_view vertexText, std::string_view fragmentText,
                         std::string* error) {
  gl::Shader vertex = Compile(GL_VERTEX_SHADER, vertexText, "vertex", error);
  if (!vertex) return gl::Program();
  gl::Shader fragment = Compile(GL_FRAGMENT_SHADER, fragmentText, "fragment", error);
  if (!fragment) {
    // Both shaders are released on every path once they are no longer needed.
    vertex.Release();
    return gl::Program();
  }
  gl::Program program = gl::MakeProgram();
  glAttachShader(program.Id(), vertex.Id());
  glAttachShader(program.Id(), fragment.Id());
  glLinkProgram(program.Id());
  // The program keeps what it needs once linked.
  vertex.Release();
  fragment.Release();
  GLint linked = GL_FALSE;
  glGetProgramiv(program.Id(), GL_LINK_STATUS, &linked);
  // The log is read while the program still has its id; the program is then released, so a link
  // failure returns an empty program.
  if (linked != GL_TRUE) {
    *error = "the preview's program does not link: " + gl::ProgramLog(program.Id());
    program.Release();
  }
  return program;
}

gl::Sampler MakeLinearSampler() {
  gl::Sampler sampler = gl::MakeSampler();
  // Linear filtering on both minify and magnify, since pictures are drawn at the layout's scale;
  // clamping stops linear sampling at a border from blending in texels from the opposite edge.
  glSamplerParameteri(sampler.Id(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler.Id(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler.Id(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler.Id(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return sampler;
}

}  // namespace kiv::preview
