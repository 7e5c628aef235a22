#pragma once
// The program and input textures of one pass. Binding happens in one place per pass,
// and the destructor undoes all of it: every unit it used is unbound, the active unit
// is put back and no program stays bound.
#include <cstdint>
#include <string>

#include "framework/shader_program.h"
#include "platform/gl.h"

namespace kiv {

class PassBindings {
 public:
  explicit PassBindings(ShaderProgram& program) : program_(program) {
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
    glUseProgram(program.Handle());
  }
  ~PassBindings() {
    for (int unit = 0; unit < 32; ++unit) {
      if ((units_ & (1u << unit)) == 0) continue;
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(static_cast<GLenum>(activeUnit_));
    glUseProgram(0);
  }
  PassBindings(const PassBindings&) = delete;
  PassBindings& operator=(const PassBindings&) = delete;

  // Binds `texture` on `unit` and points the sampler uniform at it; nothing when the program
  // has no such sampler.
  void Texture(const std::string& sampler, int unit, GLuint texture) {
    if (program_.UniformLocation(sampler) < 0) return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    program_.SetUniform(sampler, unit);
    units_ |= 1u << unit;
  }

  ShaderProgram& Program() { return program_; }

 private:
  ShaderProgram& program_;
  GLint activeUnit_ = GL_TEXTURE0;
  std::uint32_t units_ = 0;
};

}  // namespace kiv
