/*
 * Hosts the plug-in on a thread of its own with its own GL context, working through a queue of
 * requests in the order they were pushed. Start launches Run and blocks until Run reports whether
 * the context and the PluginHost came up. Run then waits on changed_ for requests, applying each
 * one outside the lock. Push, the counters and the error list share mutex_ with the thread. The
 * destructor sets stop_, wakes the thread and joins it; the thread frees the frames and the
 * plug-in in its own context before it ends.
 */
#include "tools/preview/render_thread.h"

#include "tools/preview/plugin_host.h"

namespace kiv::preview {

std::unique_ptr<RenderThread> RenderThread::Start(std::unique_ptr<RenderContext> context,
                                                  const std::string& pluginPath, int width,
                                                  int height, render::Failure* failure) {
  std::unique_ptr<RenderThread> thread(new RenderThread());
  thread->context_ = std::move(context);
  thread->width_ = width;
  thread->height_ = height;
  thread->thread_ = std::thread(&RenderThread::Run, thread.get(), pluginPath, width, height);
  std::unique_lock<std::mutex> lock(thread->mutex_);
  // Run sets started_ whether or not start-up failed, so this wait always ends.
  thread->changed_.wait(lock, [&] { return thread->started_; });
  if (thread->startFailure_.Failed()) {
    *failure = thread->startFailure_;
    // With no plug-in, Run skips its loop, so the join returns after its short teardown.
    lock.unlock();
    thread->thread_.join();
    return nullptr;
  }
  return thread;
}

RenderThread::~RenderThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void RenderThread::Push(Request request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts draws pushed but not yet applied; Run lowers the count after each one, and Drawing
    // reports it.
    if (std::holds_alternative<DrawRequest>(request)) ++drawsQueued_;
    queue_.push_back(std::move(request));
  }
  changed_.notify_all();
}

void RenderThread::SendParameter(std::uint32_t index, float value) {
  Push(SetParameter{index, value});
}

void RenderThread::Resize(int width, int height) {
  // Recorded at once, before the thread reaches the SetSize.
  width_ = width;
  height_ = height;
  Push(SetSize{width, height});
}

void RenderThread::Draw(DrawRequest request) { Push(std::move(request)); }

bool RenderThread::Drawing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return drawsQueued_ > 0;
}

std::int64_t RenderThread::DrawsDone() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return drawsDone_;
}

bool RenderThread::DrawFailed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return drawFailed_;
}

std::vector<std::string> RenderThread::TakeErrors() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> errors;
  errors.swap(errors_);
  return errors;
}

void RenderThread::Report(const std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A failing plug-in fails every frame: say so once.
  if (error != lastError_) errors_.push_back(error);
  lastError_ = error;
}

void RenderThread::Run(const std::string& pluginPath, int width, int height) {
  std::unique_ptr<PluginHost> plugin;
  render::Failure failure;
  const bool current = context_->MakeCurrent();
  // Without a current context no plug-in is made, the loop is skipped, and Run returns without
  // releasing anything.
  if (!current) {
    failure = render::Fail(render::ExitCode::kPlugin,
                           "no OpenGL context for the plug-in's render thread");
  } else {
    plugin = PluginHost::Create(pluginPath, width, height, &failure);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = true;
    startFailure_ = failure;
    // Copied under the lock before Start wakes, so the parameters are ready when Start returns.
    if (plugin) parameters_ = plugin->Parameters();
  }
  changed_.notify_all();

  while (plugin) {
    Request request;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      // Checked before the queue, so requests still queued at shutdown are dropped.
      if (stop_) break;
      request = std::move(queue_.front());
      queue_.pop_front();
    }
    // Outside the lock, so Push is never blocked by a slow draw.
    Apply(*plugin, request);
    if (std::holds_alternative<DrawRequest>(request)) {
      std::lock_guard<std::mutex> lock(mutex_);
      --drawsQueued_;
    }
  }

  // Teardown in this thread's context, as the instance was made: the frames
  // first (the window shows none of them now), then the instance and library.
  if (!current) return;
  frames_.ReleaseAll();
  plugin.reset();
  // Waits for all queued GL work before the context leaves this thread.
  glFinish();
  context_->Release();
}

void RenderThread::Apply(PluginHost& plugin, const Request& request) {
  if (const auto* parameter = std::get_if<SetParameter>(&request)) {
    plugin.SendParameter(parameter->index, parameter->value);
    return;
  }
  if (const auto* size = std::get_if<SetSize>(&request)) {
    std::string error;
    if (!plugin.Resize(size->width, size->height, &error)) Report(error);
    return;
  }
  const auto& draw = std::get<DrawRequest>(request);
  draw.feed->Want(draw.seconds, draw.rate);
  // Frame by frame every frame shows its own input picture, as in a render;
  // in real time the newest one ready will do.
  std::shared_ptr<const render::Image> picture =
      draw.exactPicture ? draw.feed->WaitForWanted() : draw.feed->Newest();
  // Newest gives nothing before any picture is ready; waiting then ensures the first frame has
  // one.
  if (!picture) picture = draw.feed->WaitForWanted();
  // The feed says why (its errors); a picture of another size belongs to an
  // input that is being replaced.
  if (!picture || picture->width != plugin.Width() || picture->height != plugin.Height()) return;

  // Null when no framebuffer of this size can be made.
  host::HostFramebuffer* target = frames_.BeginDraw(plugin.Width(), plugin.Height());
  std::string error;
  bool drawn = false;
  if (target == nullptr) {
    error = "cannot make a " + std::to_string(plugin.Width()) + "x" +
            std::to_string(plugin.Height()) + " framebuffer for the plug-in";
  } else {
    drawn = plugin.Draw(picture, draw.seconds, draw.bpm, *target, &error);
  }
  if (drawn) {
    frames_.FinishDraw(draw.seconds, picture);
  } else {
    frames_.AbandonDraw();
    Report(error);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted whether the draw succeeded or not; draws dropped at the size check above count neither
  // as done nor as failed.
  ++drawsDone_;
  // Stays true once set, even after later draws succeed.
  if (!drawn) drawFailed_ = true;
  if (drawn) lastError_.clear();
}

}  // namespace kiv::preview
