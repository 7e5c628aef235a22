#pragma once
// The plug-in inside the preview: loaded and instantiated through the host
// library in the render thread's GL context, drawing into framebuffers that the
// window then shows.
#include <cstdint>
#include <memory>
#include <string>

#include "tools/ffglhost/gl_resources.h"
#include "tools/ffglhost/plugin_instance.h"
#include "tools/ffglhost/plugin_library.h"
#include "tools/presets/parameter_values.h"
#include "tools/preview/panel_model.h"
#include "tools/render/failure.h"
#include "tools/render/image.h"

namespace kiv::preview {

class PluginHost final : public ParameterSink {
 public:
  // In the GL context current on this thread. On failure `failure` carries
  // exit code 4 and what the plug-in wrote (its shader messages).
  static std::unique_ptr<PluginHost> Create(const std::string& path, int width, int height,
                                            render::Failure* failure);
  ~PluginHost() override;  // the context must be current

  const presets::ParameterTable& Parameters() const { return parameters_; }
  int Width() const { return instance_->Width(); }
  int Height() const { return instance_->Height(); }

  // Code 8, as a host sends it when the user moves a control.
  void SendParameter(std::uint32_t index, float value) override;
  // Code 9: what the instance holds.
  float ParameterValue(std::uint32_t index) const;

  // Code 23 and a new input texture of the new size; the plug-in keeps its values.
  bool Resize(int width, int height, std::string* error);

  // Uploads `picture` (premultiplied, bottom row first, Width x Height) unless
  // it is the one uploaded last, sends the host time (code 20) and the beat
  // (code 38), and draws a frame (code 17) into `target` (Width x Height).
  bool Draw(const std::shared_ptr<const render::Image>& picture, double seconds, double bpm,
            const host::HostFramebuffer& target, std::string* error);

 private:
  PluginHost() = default;

  std::unique_ptr<host::PluginLibrary> library_;
  std::unique_ptr<host::PluginInstance> instance_;
  std::unique_ptr<host::InputTexture> input_;
  presets::ParameterTable parameters_;
  std::shared_ptr<const render::Image> uploaded_;
};

}  // namespace kiv::preview
