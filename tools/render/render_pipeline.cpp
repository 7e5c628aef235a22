#include "tools/render/render_pipeline.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "tools/render/bounded_queue.h"
#include "tools/render/input_preparer.h"

namespace kiv::render {
namespace {

std::atomic<bool> stopRequested{false};

double SecondsOf(std::int64_t index, FrameRate rate) {
  return static_cast<double>(index) * rate.denominator / rate.numerator;
}

// A few frames of slack on each side smooth out uneven frame times without
// holding much memory (a 1080p frame is 8 MB).
constexpr std::size_t kQueueDepth = 3;

// The first failure of any thread wins; the others then stop quietly.
class FailureLatch {
 public:
  void Set(Failure failure) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failed_) {
      failure_ = std::move(failure);
      failed_ = true;
    }
  }
  bool Failed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
  }
  Failure Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
  }

 private:
  std::mutex mutex_;
  bool failed_ = false;
  Failure failure_;
};

}  // namespace

void RequestPipelineStop() { stopRequested.store(true); }

Failure RunPipeline(FrameSource& source, FrameStage& stage, const std::vector<FrameSink*>& sinks,
                    const PipelineSettings& settings, const ProgressCallback& progress,
                    std::int64_t* framesDone) {
  BoundedQueue<InputFrame> inputs(kQueueDepth);
  BoundedQueue<Frame> outputs(kQueueDepth);
  FailureLatch latch;
  auto fail = [&](Failure failure) {
    latch.Set(std::move(failure));
    inputs.Cancel();
    outputs.Cancel();
  };
  *framesDone = 0;

  std::thread decoder([&] {
    InputPreparer preparer(settings.width, settings.height);
    std::shared_ptr<const Image> lastSource, lastPrepared;
    const std::int64_t first = settings.firstIndex - settings.warmupFrames;
    for (std::int64_t i = 0;
         !settings.frameLimit || i < settings.warmupFrames + *settings.frameLimit; ++i) {
      InputFrame frame;
      frame.index = first + i;
      frame.seconds = SecondsOf(frame.index, settings.rate);
      // Before the input's start its first picture stands in.
      const std::int64_t shown = std::max<std::int64_t>(0, frame.index);
      std::string error;
      std::shared_ptr<const Image> picture =
          source.FrameAt(shown, SecondsOf(shown, settings.rate), &error);
      if (!picture) {
        if (!error.empty()) fail(Fail(ExitCode::kInput, error));
        break;
      }
      // A still hands out the same picture every frame: prepare it once.
      if (picture != lastSource) {
        lastSource = picture;
        lastPrepared = std::make_shared<const Image>(preparer.Prepare(*picture));
      }
      frame.picture = lastPrepared;
      if (!inputs.Push(std::move(frame))) return;
    }
    inputs.Close();
  });

  // Encoder thread: every frame it is handed goes to every sink.
  auto write = [&](std::vector<Frame>& frames) {
    for (const Frame& frame : frames) {
      for (FrameSink* sink : sinks) {
        std::string error;
        if (!sink->Write(frame, &error)) {
          fail(Fail(ExitCode::kRenderFailed, error));
          return false;
        }
      }
      ++*framesDone;
    }
    frames.clear();
    return true;
  };
  std::thread encoder([&] {
    Frame frame;
    std::vector<Frame> ready;
    std::int64_t rendered = 0;
    std::string error;
    while (outputs.Pop(&frame)) {
      ++rendered;
      if (frame.index >= settings.firstIndex) {
        FlipRows(frame.image);
        if (!settings.filter) {
          ready.push_back(std::move(frame));
        } else if (!settings.filter->Take(std::move(frame), &ready, &error)) {
          fail(Fail(ExitCode::kRenderFailed, error));
          return;
        }
        if (!write(ready)) return;
      }
      if (progress) progress(rendered);
    }
    if (latch.Failed() || stopRequested.load()) return;
    if (settings.filter) {
      if (!settings.filter->Finish(&ready, &error)) {
        fail(Fail(ExitCode::kInput, error));
        return;
      }
      write(ready);
    }
  });

  // The stage runs here, where its GL context is current.
  auto deliver = [&](std::vector<Frame>& finished) {
    for (Frame& frame : finished) {
      if (!outputs.Push(std::move(frame))) return false;
    }
    finished.clear();
    return true;
  };
  std::vector<Frame> finished;
  InputFrame input;
  bool ok = true;
  while (ok && inputs.Pop(&input)) {
    if (stopRequested.load()) {
      fail(Fail(ExitCode::kInterrupted, "interrupted; nothing was written"));
      break;
    }
    std::string error;
    if (!stage.Push(std::move(input), &finished, &error)) {
      fail(Fail(ExitCode::kRenderFailed, error));
      break;
    }
    ok = deliver(finished);
  }
  if (!latch.Failed()) {
    std::string error;
    if (!stage.Flush(&finished, &error)) {
      fail(Fail(ExitCode::kRenderFailed, error));
    } else {
      deliver(finished);
    }
  }
  outputs.Close();
  decoder.join();
  encoder.join();
  if (latch.Failed()) return latch.Take();
  if (stopRequested.load()) return Fail(ExitCode::kInterrupted, "interrupted; nothing was written");
  if (*framesDone == 0) return Fail(ExitCode::kInput, "the input has no frame to render");

  for (FrameSink* sink : sinks) {
    std::string error;
    if (!sink->Finish(&error)) return Fail(ExitCode::kRenderFailed, error);
  }
  return Failure{};
}

}  // namespace kiv::render
