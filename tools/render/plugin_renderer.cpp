/*
 * Runs a plug-in as a frame stage on a headless GL context. Create builds the pieces in order
 * (file check, context, library, instance, parameter table, input texture, framebuffer, pixel
 * reader); on any failure it returns null with `failure` set, and the partly built renderer is
 * destroyed. Push uploads a picture, sends time and beat, renders, starts an asynchronous readback
 * and queues the frame in inFlight_. FinishOldest completes readbacks in the order they were
 * started, so frames leave in the order they were pushed, and Flush drains whatever is still
 * queued.
 */
#include "tools/render/plugin_renderer.h"

#include <cstdio>
#include <filesystem>

#include "tools/ffglhost/stream_capture.h"

namespace kiv::render {

std::unique_ptr<PluginRenderer> PluginRenderer::Create(const Settings& settings, Failure* failure) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<PluginRenderer> renderer(new PluginRenderer());
  renderer->settings_ = settings;
  std::error_code code;
  // The error_code overload reports a missing or unreachable path as false instead of throwing.
  if (!std::filesystem::is_regular_file(settings.pluginPath, code)) {
    *failure = Fail(ExitCode::kPlugin, "plug-in '" + settings.pluginPath +
                                           "' not found (build it, or give --plugin PATH)");
    return nullptr;
  }
  std::string error;
  renderer->context_ = host::GlContext::CreateHeadless(host::ParseGpuChoice(settings.gpu), &error);
  if (!renderer->context_) {
    *failure = Fail(ExitCode::kPlugin, "no OpenGL 4.1 context for the plug-in: " + error);
    return nullptr;
  }
  renderer->library_ = host::PluginLibrary::Load(settings.pluginPath, &error);
  if (!renderer->library_) {
    *failure = Fail(ExitCode::kPlugin, error);
    return nullptr;
  }
  {
    // Whatever the plug-in prints while it instantiates is captured, so it can go into the failure
    // message instead of mixing with the tool's output.
    host::StreamCapture capture(stdout);
    renderer->instance_ =
        host::PluginInstance::Create(*renderer->library_, settings.width, settings.height, &error);
    const std::string messages = capture.Finish();
    if (!renderer->instance_) {
      std::string message = "the plug-in '" + settings.pluginPath + "' failed to instantiate";
      message += messages.empty() ? " (it wrote no message)" : "; it wrote:\n" + messages;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      *failure = Fail(ExitCode::kPlugin, message);
      return nullptr;
    }
    // Messages of a successful set-up (warnings) still belong on standard output.
    std::fputs(messages.c_str(), stdout);
  }
  // Read from the live instance.
  renderer->parameters_ = renderer->library_->Parameters(renderer->instance_->Handle());
  renderer->input_ = std::make_unique<host::InputTexture>(settings.width, settings.height);
  renderer->target_ = std::make_unique<host::HostFramebuffer>(settings.width, settings.height);
  // An incomplete framebuffer is refused here, before any frame is rendered into it.
  if (!renderer->target_->Complete()) {
    *failure = Fail(ExitCode::kPlugin, "cannot make a " + std::to_string(settings.width) + "x" +
                                           std::to_string(settings.height) +
                                           " framebuffer for the plug-in");
    return nullptr;
  }
  renderer->reader_ = std::make_unique<host::PixelReader>(settings.width, settings.height);
  return renderer;
}

PluginRenderer::~PluginRenderer() {
  // The context is made current first so that each GL object below is freed in the context that
  // made it; the resets run in the reverse order of creation, and the context itself goes last as
  // the first-declared member.
  if (context_) context_->MakeCurrent();
  reader_.reset();
  target_.reset();
  input_.reset();
  instance_.reset();
  library_.reset();
}

void PluginRenderer::SetParameter(std::uint32_t index, float value) {
  instance_->SetParameter(index, value);
}

bool PluginRenderer::Push(InputFrame input, std::vector<Frame>* finished, std::string* error) {
  // When every readback slot is busy, the oldest copy is finished first to free one; with a depth
  // of 3 and 3 pending, one frame is handed on before this frame starts.
  if (reader_->Pending() == reader_->Depth() && !FinishOldest(finished, error)) return false;
  input_->Upload(input.picture->pixels.data());
  instance_->SetTime(input.seconds);
  // Tempo and the bar phase derived from the frame's time at that tempo.
  instance_->SetBeat(static_cast<float>(settings_.bpm),
                     static_cast<float>(BarPhase(input.seconds, settings_.bpm)));
  if (instance_->ProcessFrame(input_.get(), *target_) != ffgl::kSuccess) {
    *error = "the plug-in failed to render frame " + std::to_string(input.index);
    return false;
  }
  reader_->Start(*target_);
  input.picture.reset();  // the upload has its own copy
  inFlight_.push_back(std::move(input));
  // Frames whose copy is complete go on at once, so the encoder need not wait
  // for the ring to fill (a software GL completes the copy before Start returns).
  while (reader_->OldestDone()) {
    if (!FinishOldest(finished, error)) return false;
  }
  return true;
}

bool PluginRenderer::Flush(std::vector<Frame>* finished, std::string* error) {
  while (!inFlight_.empty()) {
    if (!FinishOldest(finished, error)) return false;
  }
  return true;
}

// inFlight_ and the reader's pending copies are started together in Push, so the front entry is
// the frame whose copy Finish completes.
bool PluginRenderer::FinishOldest(std::vector<Frame>* finished, std::string* error) {
  Frame frame;
  frame.index = inFlight_.front().index;
  frame.seconds = inFlight_.front().seconds;
  // Allocated at full size so that Finish can write the pixels straight into it.
  frame.image = Image(settings_.width, settings_.height);
  // Popped before reading, so a frame whose readback fails is already out of the queue.
  inFlight_.pop_front();
  if (!reader_->Finish(frame.image.pixels.data(), true)) {
    *error = "reading back frame " + std::to_string(frame.index) + " from the GPU failed";
    return false;
  }
  finished->push_back(std::move(frame));
  return true;
}

}  // namespace kiv::render
