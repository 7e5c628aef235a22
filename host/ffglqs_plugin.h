#pragma once
// The quick-start layer: parameter objects and their host table, the main program
// composed from a fixed header, one uniform per parameter and the effect's text,
// the frame clock, and the per-frame uniform upload before the effect renders.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/screen_quad.h"
#include "framework/shader_program.h"
#include "host/ffgl_plugin.h"
#include "host/ffglqs_param.h"
#include "host/frame_clock.h"

namespace ffglqs {

class Plugin : public ffgl::CFFGLPlugin {
 public:
  Plugin();
  ~Plugin() override = default;

  // Host-facing operations.
  ffgl::Result GlSetUp(const ffgl::Viewport& viewport) override;
  ffgl::Result GlTearDown() override;
  const char* ParameterText(std::uint32_t index) override;
  ffgl::Result SetNumber(std::uint32_t index, float value) override;
  ffgl::Result SetText(std::uint32_t index, const char* text) override;
  float GetNumber(std::uint32_t index) override;
  const char* GetText(std::uint32_t index) override;
  ffgl::Result HostFrame(const ffgl::FrameRecord& frame) override;
  void TakeSampleRate(std::uint32_t rate) override;

  // Operations of the layer (between the host table and the effect).
  virtual ffgl::Result BuildResources() { return ffgl::kSuccess; }
  virtual void BeforeDraw() {}
  virtual ffgl::Result RenderFrame(const ffgl::FrameRecord& frame);
  virtual void ReleaseResources() {}

  void AddRange(std::shared_ptr<ParamRange> param);
  void AddOption(std::shared_ptr<ParamOption> param);
  void SetDisplayName(std::uint32_t index, const std::string& text, bool notifyHost);
  void SetMainText(std::string text) { mainText_ = std::move(text); }
  const std::string& MainText() const { return mainText_; }
  std::shared_ptr<Param> ParameterByName(std::string_view name) const;
  const std::vector<std::shared_ptr<Param>>& Params() const { return params_; }

  std::string ComposeFragmentText(std::string_view text) const;
  const std::string& VertexText() const { return vertexText_; }
  void SendStandardUniforms(kiv::ShaderProgram& program);
  void SendParameterUniforms(kiv::ShaderProgram& program);

  const kiv::FrameClock& Clock() const { return clock_; }

 protected:
  kiv::ShaderProgram& MainProgram() { return mainProgram_; }
  const kiv::ScreenQuad& Quad() const { return quad_; }
  void AppendFragmentHeader(std::string_view text) { fragmentHeader_.append(text); }
  void SetVertexText(std::string_view text) { vertexText_.assign(text); }

 private:
  std::vector<std::shared_ptr<Param>> params_;
  std::string fragmentHeader_;
  std::string vertexText_;
  std::string mainText_;
  kiv::ShaderProgram mainProgram_;
  kiv::ScreenQuad quad_;
  kiv::FrameClock clock_;
};

// A plug-in with one video input whose main program reads it as `inputTexture`
// at `i_uv`.
class Effect : public Plugin {
 public:
  Effect();
  ffgl::Result RenderFrame(const ffgl::FrameRecord& frame) override;
};

}  // namespace ffglqs
