#pragma once
// A headless OpenGL 4.1 core context for driving plug-ins without a window, on a GPU when
// the machine has one and on Mesa's software rasteriser otherwise.
#include <memory>
#include <string>

#include "platform/gl.h"

namespace kiv::host {

// Which OpenGL implementation to run on.
struct GpuChoice {
  enum class Kind {
    kAuto,      // the first hardware device that gives a context, else the software one
    kSoftware,  // Mesa's software rasteriser
    kNamed,     // a hardware device by (part of) its GL renderer name or its DRM node
  };
  Kind kind = Kind::kAuto;
  std::string name;  // kNamed only; matched without regard to case
};

// "" or "auto", "software", else a name.
GpuChoice ParseGpuChoice(const std::string& text);

// The hardware GPUs EGL lists here; 0 when GL would run on the software
// rasteriser alone.
int HardwareGpuCount();

class GlContext {
 public:
  // Tries the EGL devices, hardware first, and keeps the first 4.1 core context `choice`
  // allows; without a device list, Mesa's surfaceless platform. nullptr with `error` set
  // on failure (naming the renderers there are when none matched).
  static std::unique_ptr<GlContext> CreateHeadless(const GpuChoice& choice, std::string* error);
  static std::unique_ptr<GlContext> CreateHeadless(std::string* error) {
    return CreateHeadless(GpuChoice{}, error);
  }
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  bool MakeCurrent();
  // Leaves no context current on this thread, so another thread may take this one.
  void Release();
  // A second context on the same display that shares this one's textures, buffers and
  // sync objects, for a render thread of its own. nullptr with `error` set on failure.
  std::unique_ptr<GlContext> CreateSharing(std::string* error) const;
  // Two contexts sharing nothing, for tests of per-context state.
  const void* Handle() const { return context_; }
  // GL_RENDERER of the context, such as "llvmpipe (LLVM 15.0.6, 256 bits)".
  const std::string& Renderer() const { return renderer_; }

 private:
  GlContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  std::string renderer_;
};

// Resolves the host side's GL entry points in the context current on this thread
// (ours or one the caller made). Safe to call more than once.
bool LoadHostGl(std::string* error);
// The same through the caller's own resolver, for a context made by a window
// library (glfwGetProcAddress for a GLFW window).
bool LoadHostGl(GLADloadfunc resolve, std::string* error);

}  // namespace kiv::host
