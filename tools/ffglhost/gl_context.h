#pragma once
// A headless OpenGL 4.1 core context for driving plug-ins without a window.
#include <memory>
#include <string>

#include "platform/gl.h"

namespace kiv::host {

class GlContext {
 public:
  // An EGL surfaceless context (Mesa). nullptr with `error` set on failure.
  static std::unique_ptr<GlContext> CreateHeadless(std::string* error);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  bool MakeCurrent();
  // Two contexts sharing nothing, for tests of per-context state.
  const void* Handle() const { return context_; }

 private:
  GlContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

// Resolves the host side's GL entry points in the context current on this thread
// (ours or one the caller made). Safe to call more than once.
bool LoadHostGl(std::string* error);
// The same through the caller's own resolver, for a context made by a window
// library (glfwGetProcAddress for a GLFW window).
bool LoadHostGl(GLADloadfunc resolve, std::string* error);

}  // namespace kiv::host
