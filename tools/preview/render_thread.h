#pragma once
// The plug-in on a thread of its own, as a host's render thread runs it: the
// plug-in is loaded, instantiated, fed, drawn and torn down there, in a GL
// context of that thread's which shares textures with the window's. The window
// never waits for a frame: it queues parameter values, sizes and frame requests,
// which the thread applies in the order given, and takes finished frames from
// the handover when they are there.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "tools/presets/parameter_values.h"
#include "tools/presets/render_values.h"
#include "tools/preview/frame_handover.h"
#include "tools/preview/input_feed.h"
#include "tools/preview/panel_model.h"
#include "tools/preview/render_context.h"
#include "tools/render/failure.h"

namespace kiv::preview {

struct DrawRequest {
  double seconds = 0.0;  // host time (code 20)
  double bpm = 120.0;    // with its bar phase (code 38)
  std::shared_ptr<InputFeed> feed;
  presets::FrameRate rate;  // of the input's frames for this host time
  // Frame by frame: wait for the picture of exactly this time, as a render does.
  // Real time: the newest picture the input has ready.
  bool exactPicture = false;
};

class RenderThread final : public ParameterSink {
 public:
  // Starts the thread, which makes `context` current, loads the plug-in and
  // makes a width x height instance; returns once that is done. On failure,
  // nullptr and `failure` as PluginHost gives it (exit code 4).
  static std::unique_ptr<RenderThread> Start(std::unique_ptr<RenderContext> context,
                                             const std::string& pluginPath, int width, int height,
                                             render::Failure* failure);
  // Stops after the frame under way (requests still queued are dropped), tears
  // the instance down and deletes every GL object in the thread's context.
  ~RenderThread() override;
  RenderThread(const RenderThread&) = delete;
  RenderThread& operator=(const RenderThread&) = delete;

  const presets::ParameterTable& Parameters() const { return parameters_; }

  // Queued; each reaches the plug-in (code 8) before any frame queued after it.
  void SendParameter(std::uint32_t index, float value) override;
  // Queued: code 23 and new textures of the new size.
  void Resize(int width, int height);
  // Queued: draws one frame into the handover.
  void Draw(DrawRequest request);
  // A frame is queued or under way: the window asks for no other meanwhile.
  bool Drawing() const;
  // The size of the frames drawn after the requests queued so far.
  int Width() const { return width_; }
  int Height() const { return height_; }

  FrameHandover& Frames() { return frames_; }
  // Frames drawn (or failed) since the start.
  std::int64_t DrawsDone() const;
  // A frame failed to draw since the start.
  bool DrawFailed() const;
  // What went wrong since the last call, each kind of failure once in a row.
  std::vector<std::string> TakeErrors();

 private:
  struct SetParameter {
    std::uint32_t index;
    float value;
  };
  struct SetSize {
    int width, height;
  };
  using Request = std::variant<SetParameter, SetSize, DrawRequest>;

  RenderThread() = default;
  void Push(Request request);
  void Run(const std::string& pluginPath, int width, int height);
  void Apply(class PluginHost& plugin, const Request& request);
  void Report(const std::string& error);

  std::unique_ptr<RenderContext> context_;
  presets::ParameterTable parameters_;
  int width_ = 0, height_ = 0;  // the window's view
  FrameHandover frames_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Request> queue_;
  bool started_ = false;  // the instance is made (or failed)
  render::Failure startFailure_;
  bool stop_ = false;
  int drawsQueued_ = 0;  // in the queue or under way
  std::int64_t drawsDone_ = 0;
  bool drawFailed_ = false;
  std::vector<std::string> errors_;
  std::string lastError_;
  std::thread thread_;
};

}  // namespace kiv::preview
