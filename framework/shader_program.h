#pragma once
// A GPU program built from vertex, optional geometry and fragment text. Linked
// programs are shared between objects on one GL context through the program cache.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl.h"

namespace kiv {

struct ProgramCacheEntry;

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram() = default;  // CPU state only: Release() must have run with GL current
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Ready from the cache or by compiling and linking; false leaves the object empty.
  // An empty geometry or fragment view means "none".
  bool Build(std::string_view vertexText, std::string_view geometryText,
             std::string_view fragmentText);
  void Release();

  bool Ready() const { return program_ != 0; }
  GLuint Handle() const { return program_; }
  GLint UniformLocation(const std::string& name);

  // Set on the program that is bound; a name the program does not have is skipped.
  void SetUniform(const std::string& name, float x);
  void SetUniform(const std::string& name, float x, float y);
  void SetUniform(const std::string& name, float x, float y, float z);
  void SetUniform(const std::string& name, float x, float y, float z, float w);
  void SetUniform(const std::string& name, int value);

  // Names captured by transform feedback (none of our programs uses any).
  void SetFeedbackVaryings(std::vector<std::string> names) { feedbackVaryings_ = std::move(names); }

 private:
  // Owned by the program cache once built.
  GLuint program_ = 0;
  std::vector<std::string> feedbackVaryings_;
  std::map<std::string, GLint, std::less<>> uniformLocations_;
  ProgramCacheEntry* cacheEntry_ = nullptr;
};

}  // namespace kiv
