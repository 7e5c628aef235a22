#pragma once
// The plug-in as a frame stage: a headless GL context, one instance, the host's
// input texture and framebuffer, and readback through pixel-buffer objects.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tools/ffglhost/beat_clock.h"
#include "tools/ffglhost/gl_context.h"
#include "tools/ffglhost/gl_resources.h"
#include "tools/ffglhost/pixel_reader.h"
#include "tools/ffglhost/plugin_instance.h"
#include "tools/ffglhost/plugin_library.h"
#include "tools/render/failure.h"
#include "tools/render/frame.h"

namespace kiv::render {

class PluginRenderer final : public FrameStage {
 public:
  struct Settings {
    std::string pluginPath;
    int width = 0;
    int height = 0;
    double bpm = 120.0;
    std::string gpu;  // as kiv-render --gpu
  };

  // Loads and instantiates the plug-in in a new context made current on this
  // thread; every later call must come from this thread. On failure the
  // message carries the shader compiler's messages the plug-in wrote.
  static std::unique_ptr<PluginRenderer> Create(const Settings& settings, Failure* failure);
  ~PluginRenderer() override;

  // The parameter table as the host sees it, display names included.
  const std::vector<host::ParameterInfo>& Parameters() const { return parameters_; }
  // The GL renderer the plug-in runs on.
  const std::string& Renderer() const { return context_->Renderer(); }
  void SetParameter(std::uint32_t index, float value);

  // Sends time (code 20) and beat (code 38), uploads the picture, renders and
  // starts the readback of frame `input`.
  bool Push(InputFrame input, std::vector<Frame>* finished, std::string* error) override;
  bool Flush(std::vector<Frame>* finished, std::string* error) override;

 private:
  PluginRenderer() = default;
  bool FinishOldest(std::vector<Frame>* finished, std::string* error);

  Settings settings_;
  // Declared in the order they are made; destroyed in reverse, while the context
  // is still current.
  std::unique_ptr<host::GlContext> context_;
  std::unique_ptr<host::PluginLibrary> library_;
  std::unique_ptr<host::PluginInstance> instance_;
  std::unique_ptr<host::InputTexture> input_;
  std::unique_ptr<host::HostFramebuffer> target_;
  std::unique_ptr<host::PixelReader> reader_;
  std::vector<host::ParameterInfo> parameters_;
  std::deque<InputFrame> inFlight_;  // frames whose readback has started
};

using host::BarPhase;

}  // namespace kiv::render
