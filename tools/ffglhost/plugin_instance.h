#pragma once
// One instance of a loaded plug-in, driven the way a VJ host drives it.
#include <cstdint>
#include <memory>
#include <string>

#include "tools/ffglhost/gl_resources.h"
#include "tools/ffglhost/plugin_library.h"

namespace kiv::host {

class PluginInstance {
 public:
  // Code 18 with a viewport of width x height at (0, 0), in the current context.
  static std::unique_ptr<PluginInstance> Create(const PluginLibrary& library, int width, int height,
                                                std::string* error);
  ~PluginInstance();  // code 19; the context it was made in must be current
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  void* Handle() const { return handle_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  ffgl::Result SetParameter(std::uint32_t index, float value);
  float GetParameter(std::uint32_t index) const;
  // Sets by name or display name; false when there is no such parameter.
  bool SetParameter(const std::string& name, float value);
  void SetTime(double seconds);
  void SetBeat(float bpm, float barPhase);
  ffgl::Result Resize(int width, int height);

  // Binds `target` for drawing and reading, sets the viewport to it, and makes the
  // frame call with `input` (or with no input texture when null).
  ffgl::Result ProcessFrame(const InputTexture* input, const HostFramebuffer& target);

 private:
  PluginInstance(const PluginLibrary& library, void* handle, int width, int height)
      : library_(library), handle_(handle), width_(width), height_(height) {}
  const PluginLibrary& library_;
  void* handle_;
  int width_, height_;
};

}  // namespace kiv::host
