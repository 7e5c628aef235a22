// Frames per second of kiv-render's pipeline on a 1080p ProRes 4444 clip with
// alpha: decoding and encoding alone, and with the plug-in rendering between
// them. The ratio of the two, printed at the end, is the plug-in's share of the
// cost; the pipeline's overlap shows in how close "render" comes to the slower
// of the plug-in and decode+encode.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/render/alpha.h"
#include "tools/render/demo_subject.h"
#include "tools/render/ffmpeg_util.h"
#include "tools/render/frame_source.h"
#include "tools/render/plugin_renderer.h"
#include "tools/render/png_io.h"
#include "tools/render/render_pipeline.h"
#include "tools/render/video_writer.h"

namespace kiv::render {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr std::int64_t kFrames = 12;
constexpr FrameRate kRate{30, 1};

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("kiv_render_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

// The input: the demo subject at 1080p, written once.
std::string Clip() {
  static const std::string path = [] {
    const std::string clip = (Folder() / "clip.mov").string();
    std::string error;
    auto writer = OpenVideoWriter(
        clip,
        {OutputKind::kMovProRes, kWidth, kHeight, kRate, false, {}, std::nullopt, std::nullopt, ""},
        &error);
    for (std::int64_t i = 0; writer && i < kFrames; ++i) {
      Frame frame{i, static_cast<double>(i) / kRate.Value(),
                  DrawDemoSubject(kWidth, kHeight, i / kRate.Value())};
      Premultiply(frame.image);
      if (!writer->Write(frame, &error)) break;
    }
    if (!writer || !writer->Finish(&error)) {
      std::fprintf(stderr, "render_bench: cannot make the test clip: %s\n", error.c_str());
      std::exit(1);
    }
    return clip;
  }();
  return path;
}

// One 1080p frame of the subject as a PNG, for the plug-in alone.
std::string Still() {
  static const std::string path = [] {
    const std::string still = (Folder() / "still.png").string();
    std::string error;
    if (!WritePng(still, DrawDemoSubject(kWidth, kHeight, 0.5), true, &error)) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      std::exit(1);
    }
    return still;
  }();
  return path;
}

// Hands each input picture straight on: what is left is decode, fit and
// premultiply, flip, un-premultiply and encode.
class PassThrough final : public FrameStage {
 public:
  bool Push(InputFrame input, std::vector<Frame>* finished, std::string*) override {
    finished->push_back(Frame{input.index, input.seconds, *input.picture});
    return true;
  }
  bool Flush(std::vector<Frame>*, std::string*) override { return true; }
};

// Filled by the reporter, read for the closing ratios.
double decodeEncodeFps = 0.0, pluginFps = 0.0, renderFps = 0.0;

// One render of `input` into a ProRes file (or into nothing); answers the
// frames it rendered.
std::int64_t RunOnce(benchmark::State& state, FrameStage& stage, const std::string& input,
                     bool encode) {
  Failure failure;
  auto source = OpenFrameSource(input, FrameSize{kWidth, kHeight}, &failure);
  std::string error;
  std::unique_ptr<FrameSink> writer;
  if (encode) {
    writer = OpenVideoWriter(
        (Folder() / "out.mov").string(),
        {OutputKind::kMovProRes, kWidth, kHeight, kRate, false, {}, std::nullopt, std::nullopt, ""},
        &error);
  }
  if (!source || (encode && !writer)) {
    state.SkipWithError((failure.message + error).c_str());
    return 0;
  }
  std::vector<FrameSink*> sinks;
  if (writer) sinks.push_back(writer.get());
  PipelineSettings settings;
  settings.frameLimit = kFrames;
  settings.rate = kRate;
  settings.width = kWidth;
  settings.height = kHeight;
  std::int64_t frames = 0;
  failure = RunPipeline(*source, stage, sinks, settings, nullptr, &frames);
  if (failure.Failed()) state.SkipWithError(failure.message.c_str());
  return frames;
}

// Frames per second over every iteration, in real time.
void CountFrames(benchmark::State& state, std::int64_t frames) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_DecodeEncode1080p(benchmark::State& state) {
  Clip();
  PassThrough stage;
  std::int64_t frames = 0;
  for (auto _ : state) frames += RunOnce(state, stage, Clip(), true);
  CountFrames(state, frames);
}

std::unique_ptr<PluginRenderer> MakeRenderer(benchmark::State& state) {
  Failure failure;
  auto renderer = PluginRenderer::Create({KIV_PLUGIN_PATH, kWidth, kHeight, 120.0, {}}, &failure);
  if (!renderer) state.SkipWithError(failure.message.c_str());
  return renderer;
}

// The plug-in and the readback, fed one prepared still and writing nothing.
void BM_PluginOnly1080p(benchmark::State& state) {
  auto renderer = MakeRenderer(state);
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (renderer) frames += RunOnce(state, *renderer, Still(), false);
  }
  CountFrames(state, frames);
}

void BM_Render1080p(benchmark::State& state) {
  Clip();
  auto renderer = MakeRenderer(state);
  std::int64_t frames = 0;
  for (auto _ : state) {
    if (renderer) frames += RunOnce(state, *renderer, Clip(), true);
  }
  CountFrames(state, frames);
}

BENCHMARK(BM_DecodeEncode1080p)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PluginOnly1080p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Render1080p)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's frames per second for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto fps = run.counters.find("fps");
      if (fps == run.counters.end() || run.error_occurred) continue;
      if (run.benchmark_name().find("DecodeEncode") != std::string::npos)
        decodeEncodeFps = fps->second.value;
      if (run.benchmark_name().find("PluginOnly") != std::string::npos)
        pluginFps = fps->second.value;
      if (run.benchmark_name().find("BM_Render") != std::string::npos)
        renderFps = fps->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace
}  // namespace kiv::render

int main(int argc, char** argv) {
  ::setenv("FX_DEMO_CLOCK", "1", 1);
  kiv::render::QuietFfmpegLog();
  benchmark::Initialize(&argc, argv);
  kiv::render::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  using kiv::render::decodeEncodeFps;
  using kiv::render::pluginFps;
  using kiv::render::renderFps;
  if (decodeEncodeFps > 0.0 && pluginFps > 0.0 && renderFps > 0.0) {
    // Run one after the other the three would take 1/p + 1/d per frame; the
    // pipeline's overlap brings the render closer to the slower of the two.
    const double serial = 1.0 / (1.0 / pluginFps + 1.0 / decodeEncodeFps);
    std::printf(
        "1080p ProRes 4444: decode+encode %.2f fps, plug-in alone %.2f fps, full render %.2f fps\n",
        decodeEncodeFps, pluginFps, renderFps);
    std::printf(
        "full render / decode+encode = %.2f; full render / one-after-the-other (%.2f fps) = %.2f\n",
        renderFps / decodeEncodeFps, serial, renderFps / serial);
  }
  std::filesystem::remove_all(kiv::render::Folder());
  return 0;
}
