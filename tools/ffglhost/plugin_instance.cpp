/*
 * Wraps one plug-in instance: creates it through the library's plugMain, then passes parameters,
 * time, beat, resizes and frames to it with its handle. The instance keeps a reference to the
 * library, which must outlive it. Width and height follow only successful resizes. Frames are
 * drawn into a host framebuffer the instance binds itself.
 */
#include "tools/ffglhost/plugin_instance.h"


namespace kiv::host {

std::unique_ptr<PluginInstance> PluginInstance::Create(const PluginLibrary& library, int width,
                                                       int height, std::string* error) {
  ffgl::Viewport viewport{0, 0, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height)};
  const ffgl::Result result = library.Call(ffgl::kInstantiateGL, &viewport);
  // The instantiate call answers the instance handle itself; zero or the failure code means no
  // instance.
  if (result == ffgl::kFailure || result == 0) {
    *error = "the plug-in failed to instantiate (see its shader messages above)";
    return nullptr;
  }
  return std::unique_ptr<PluginInstance>(
      new PluginInstance(library, ffgl::ToPointer<void>(result), width, height));
}

PluginInstance::~PluginInstance() {
  // Ends the instance by its handle; the library must still be loaded here.
  library_.Call(ffgl::kDeinstantiateGL, std::uint64_t{0}, handle_);
}

ffgl::Result PluginInstance::SetParameter(std::uint32_t index, float value) {
  ffgl::SetValueRecord record{index, ffgl::FromFloat(value)};
  return library_.Call(ffgl::kSetParameter, &record, handle_);
}

float PluginInstance::GetParameter(std::uint32_t index) const {
  // The answer is a float packed into the result word, unpacked as it was sent.
  return ffgl::ToFloat(library_.Call(ffgl::kGetParameter, index, handle_));
}

bool PluginInstance::SetParameter(const std::string& name, float value) {
  // Looks the name up in the table built with this instance, so display names the instance reports
  // match too.
  const auto index = library_.FindParameter(name, handle_);
  return index && SetParameter(*index, value) == ffgl::kSuccess;
}

void PluginInstance::SetTime(double seconds) { library_.Call(ffgl::kSetTime, &seconds, handle_); }

void PluginInstance::SetBeat(float bpm, float barPhase) {
  ffgl::BeatRecord beat{bpm, barPhase};
  library_.Call(ffgl::kSetBeatInfo, &beat, handle_);
}

ffgl::Result PluginInstance::Resize(int width, int height) {
  ffgl::Viewport viewport{0, 0, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height)};
  const ffgl::Result result = library_.Call(ffgl::kResize, &viewport, handle_);
  // The stored size changes only when the plug-in accepts the new one, so Width() and Height()
  // stay what the plug-in last agreed to.
  if (result == ffgl::kSuccess) {
    width_ = width;
    height_ = height;
  }
  return result;
}

ffgl::Result PluginInstance::ProcessFrame(const InputTexture* input,
                                          const HostFramebuffer& target) {
  // The texture record stays zeroed and unreferenced when there is no input, so the frame then
  // carries zero input textures.
  ffgl::TextureRecord texture{};
  // The one-element array lives on this stack frame, so it stays valid through the frame call
  // below.
  ffgl::TextureRecord* textures[1] = {&texture};
  ffgl::FrameRecord frame{0, nullptr, target.Framebuffer()};
  if (input != nullptr) {
    texture = {static_cast<std::uint32_t>(input->Width()),
               static_cast<std::uint32_t>(input->Height()),
               static_cast<std::uint32_t>(input->HardwareWidth()),
               static_cast<std::uint32_t>(input->HardwareHeight()), input->Handle()};
    frame.inputTextureCount = 1;
    frame.inputTextures = textures;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer());
  glViewport(0, 0, target.Width(), target.Height());
  const ffgl::Result result = library_.Call(ffgl::kProcessOpenGL, &frame, handle_);
  // Afterwards framebuffer 0 is bound rather than whatever was bound before the call.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return result;
}

}  // namespace kiv::host
