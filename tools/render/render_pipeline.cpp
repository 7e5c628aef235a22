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

  // Reading: the next input picture, fitted and premultiplied. False at the
  // end of the input or on a failure.
  InputPreparer preparer(settings.width, settings.height);
  std::shared_ptr<const Image> lastSource, lastPrepared;
  const std::int64_t first = settings.firstIndex - settings.warmupFrames;
  std::int64_t read = 0;
  auto readNext = [&](InputFrame* frame) {
    if (settings.frameLimit && read >= settings.warmupFrames + *settings.frameLimit) return false;
    frame->index = first + read++;
    frame->seconds = SecondsOf(frame->index, settings.rate);
    // Before the input's start its first picture stands in.
    const std::int64_t shown = std::max<std::int64_t>(0, frame->index);
    std::string error;
    std::shared_ptr<const Image> picture =
        source.FrameAt(shown, SecondsOf(shown, settings.rate), &error);
    if (!picture) {
      if (!error.empty()) fail(Fail(ExitCode::kInput, error));
      return false;
    }
    // A still hands out the same picture every frame: prepare it once.
    if (picture != lastSource) {
      lastSource = picture;
      lastPrepared = std::make_shared<const Image>(preparer.Prepare(*picture));
    }
    frame->picture = lastPrepared;
    return true;
  };

  // Rendering, where the stage's GL context is current.
  auto render = [&](InputFrame input, std::vector<Frame>* finished) {
    if (stopRequested.load()) {
      fail(Fail(ExitCode::kInterrupted, "interrupted; nothing was written"));
      return false;
    }
    std::string error;
    if (!stage.Push(std::move(input), finished, &error)) {
      fail(Fail(ExitCode::kRenderFailed, error));
      return false;
    }
    return true;
  };
  auto flush = [&](std::vector<Frame>* finished) {
    std::string error;
    if (stage.Flush(finished, &error)) return true;
    fail(Fail(ExitCode::kRenderFailed, error));
    return false;
  };

  // Writing: every frame kept goes to every sink.
  std::vector<Frame> ready;
  auto write = [&] {
    for (const Frame& frame : ready) {
      for (FrameSink* sink : sinks) {
        std::string error;
        if (!sink->Write(frame, &error)) {
          fail(Fail(ExitCode::kRenderFailed, error));
          return false;
        }
      }
      ++*framesDone;
    }
    ready.clear();
    return true;
  };
  std::int64_t rendered = 0;
  auto take = [&](Frame frame) {
    ++rendered;
    if (frame.index >= settings.firstIndex) {
      std::string error;
      if (!settings.filter) {
        ready.push_back(std::move(frame));
      } else if (!settings.filter->Take(std::move(frame), &ready, &error)) {
        fail(Fail(ExitCode::kRenderFailed, error));
        return false;
      }
      if (!write()) return false;
    }
    if (progress) progress(rendered);
    return true;
  };
  // After the last frame: what the filter still holds.
  auto finishWriting = [&] {
    if (latch.Failed() || stopRequested.load() || !settings.filter) return;
    std::string error;
    if (!settings.filter->Finish(&ready, &error)) {
      fail(Fail(ExitCode::kInput, error));
      return;
    }
    write();
  };

  std::vector<Frame> finished;
  InputFrame input;
  if (settings.serial) {
    // Each frame read, rendered, read back and written before the next one.
    bool ok = true;
    while (ok && readNext(&input)) {
      ok = render(std::move(input), &finished) && flush(&finished);
      for (Frame& frame : finished) ok = ok && take(std::move(frame));
      finished.clear();
    }
    finishWriting();
  } else {
    std::thread reader([&] {
      InputFrame frame;
      while (readNext(&frame)) {
        if (!inputs.Push(std::move(frame))) return;
      }
      inputs.Close();
    });
    std::thread writer([&] {
      Frame frame;
      while (outputs.Pop(&frame)) {
        if (!take(std::move(frame))) return;
      }
      finishWriting();
    });
    // The stage works on this thread, where its GL context is current.
    auto deliver = [&] {
      for (Frame& frame : finished) {
        if (!outputs.Push(std::move(frame))) return false;
      }
      finished.clear();
      return true;
    };
    bool ok = true;
    while (ok && inputs.Pop(&input)) ok = render(std::move(input), &finished) && deliver();
    if (!latch.Failed() && flush(&finished)) deliver();
    outputs.Close();
    reader.join();
    writer.join();
  }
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
