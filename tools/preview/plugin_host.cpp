/*
 * Holds one loaded plug-in for the preview: its library, its instance, an input texture and the
 * instance's parameter table. Create checks the file, loads the library and instantiates the
 * plug-in while capturing what it prints, then reads the parameters and makes an input texture at
 * the instance's size. Resize and Draw keep that texture, and the picture last uploaded into it,
 * matched to the instance's size. The destructor releases the texture, then the instance, then the
 * library the instance was created through.
 */
#include "tools/preview/plugin_host.h"

#include <cstdio>
#include <filesystem>

#include "tools/ffglhost/stream_capture.h"
#include "tools/render/plugin_renderer.h"

namespace kiv::preview {

std::unique_ptr<PluginHost> PluginHost::Create(const std::string& path, int width, int height,
                                               render::Failure* failure) {
  // The error_code overload turns a missing or unreadable path into false rather than an
  // exception.
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    *failure = render::Fail(render::ExitCode::kPlugin,
                            "plug-in '" + path + "' not found (build it, or give --plugin PATH)");
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<PluginHost> host(new PluginHost());
  std::string error;
  host->library_ = host::PluginLibrary::Load(path, &error);
  if (!host->library_) {
    *failure = render::Fail(render::ExitCode::kPlugin, error);
    return nullptr;
  }
  {
    // The plug-in writes its shader compiler's messages to standard output.
    host::StreamCapture capture(stdout);
    host->instance_ = host::PluginInstance::Create(*host->library_, width, height, &error);
    // Finish runs before the check, so the captured text is available on both the failure and the
    // success path.
    const std::string messages = capture.Finish();
    if (!host->instance_) {
      std::string message = "the plug-in '" + path + "' failed to instantiate";
      // For example, captured "warning\n" gives "...; it wrote:\nwarning\n", and the loop below
      // strips the trailing newline.
      message += messages.empty() ? " (it wrote no message)" : "; it wrote:\n" + messages;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      *failure = render::Fail(render::ExitCode::kPlugin, message);
      return nullptr;
    }
    // On success the captured text is written back to standard output, so nothing the plug-in
    // printed is lost.
    std::fputs(messages.c_str(), stdout);
  }
  host->parameters_ = host->library_->Parameters(host->instance_->Handle());
  host->input_ = std::make_unique<host::InputTexture>(width, height);
  return host;
}

// The texture and the instance go before the library they depend on.
PluginHost::~PluginHost() {
  input_.reset();
  instance_.reset();
  library_.reset();
}

void PluginHost::SendParameter(std::uint32_t index, float value) {
  instance_->SetParameter(index, value);
}

float PluginHost::ParameterValue(std::uint32_t index) const {
  return instance_->GetParameter(index);
}

bool PluginHost::Resize(int width, int height, std::string* error) {
  // The same size is a no-op, so the texture and the last upload are kept.
  if (width == Width() && height == Height()) return true;
  if (instance_->Resize(width, height) != ffgl::kSuccess) {
    *error =
        "the plug-in refused the new size " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  input_ = std::make_unique<host::InputTexture>(width, height);
  // Forgetting the upload matters: without it, the same picture pointer would be skipped on the
  // next Draw and the fresh texture would stay empty.
  uploaded_.reset();
  return true;
}

bool PluginHost::Draw(const std::shared_ptr<const render::Image>& picture, double seconds,
                      double bpm, const host::HostFramebuffer& target, std::string* error) {
  // Pictures are compared by pointer. A null picture, or the one already uploaded (as while
  // paused), draws from what the texture already holds.
  if (picture && picture != uploaded_) {
    if (picture->width != Width() || picture->height != Height()) {
      *error = "internal: a " + std::to_string(picture->width) + "x" +
               std::to_string(picture->height) + " picture for a " + std::to_string(Width()) + "x" +
               std::to_string(Height()) + " plug-in";
      return false;
    }
    input_->Upload(picture->pixels.data());
    uploaded_ = picture;
  }
  instance_->SetTime(seconds);
  instance_->SetBeat(static_cast<float>(bpm), static_cast<float>(render::BarPhase(seconds, bpm)));
  // The plug-in expects blending, depth and scissor tests off, as a fresh
  // context has them; a host makes sure of it before every frame.
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  if (instance_->ProcessFrame(input_.get(), target) != ffgl::kSuccess) {
    *error = "the plug-in failed to draw the frame at " + std::to_string(seconds) + " s";
    return false;
  }
  return true;
}

}  // namespace kiv::preview
