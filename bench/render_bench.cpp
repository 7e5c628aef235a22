// kiv-render's pipeline at 1080p, for ProRes 4444 and for H.264 (each clip
// decoded and written again in its own codec): decode+encode alone, the plug-in
// alone, every step of a frame one after the other, the overlapped render, and
// the overlapped render with the encoder stubbed out (frames dropped once read
// back). Each row is a benchmark repeated once per round; the repetitions of
// all rows run interleaved in random order and each figure is the median over
// the rounds, so that a busy machine slows them all alike.
//
//   kiv_render_bench [--rounds N] [--frames N] [--benchmark_... options]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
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
constexpr FrameRate kRate{30, 1};
// Where the render must come to: above the one-after-the-other rate of the
// same steps, and, with the encoder stubbed out, near the plug-in's own rate.
constexpr double kOverlapTarget = 1.15;
constexpr double kStubbedTarget = 0.95;

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "kiv_render_bench: %s\n", message.c_str());
  std::exit(1);
}

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    auto path =
        std::filesystem::temp_directory_path() / ("kiv_render_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

struct Codec {
  const char* name;
  OutputKind kind;
  const char* extension;
};
const Codec kCodecs[] = {{"ProRes 4444", OutputKind::kMovProRes, ".mov"},
                         {"H.264", OutputKind::kMp4, ".mp4"}};

VideoSettings Video(OutputKind kind, int threads = 0) {
  VideoSettings settings;
  settings.kind = kind;
  settings.threads = threads;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.rate = kRate;
  return settings;
}

// The input: the demo subject (a figure with a soft alpha edge) moving.
std::string MakeClip(const Codec& codec, std::int64_t frames) {
  const std::string clip = (Folder() / (std::string("clip") + codec.extension)).string();
  std::string error;
  auto writer = OpenVideoWriter(clip, Video(codec.kind), &error);
  for (std::int64_t i = 0; writer && i < frames; ++i) {
    Frame frame{i, static_cast<double>(i) / kRate.Value(),
                DrawDemoSubject(kWidth, kHeight, static_cast<double>(i) / kRate.Value())};
    Premultiply(frame.image);
    if (!writer->Write(frame, &error)) break;
  }
  if (!writer || !writer->Finish(&error)) Die("cannot make the test clip: " + error);
  return clip;
}

std::string MakeStill() {
  const std::string still = (Folder() / "still.png").string();
  std::string error;
  if (!WritePng(still, DrawDemoSubject(kWidth, kHeight, 0.5), true, &error)) Die(error);
  return still;
}

// Hands each input picture straight on, turned top row first as the plug-in's
// stage does: what is left is decode, fit and premultiply, un-premultiply and
// encode.
class PassThrough final : public FrameStage {
 public:
  bool Push(InputFrame input, std::vector<Frame>* finished, std::string*) override {
    finished->push_back(Frame{input.index, input.seconds, *input.picture});
    FlipRows(finished->back().image);
    return true;
  }
  bool Flush(std::vector<Frame>*, std::string*) override { return true; }
};

struct Run {
  double fps = 0.0;
  double cpuPerFrame = 0.0;  // milliseconds of CPU of the whole process
};

// One render of `input` through `stage`, into a file of `output` (none: the
// frames are dropped) by an encoder with that many threads (0: FFmpeg's choice).
Run RenderOnce(FrameStage& stage, const std::string& input, const Codec* output, bool serial,
               std::int64_t frames, int encoderThreads = 0) {
  Failure failure;
  auto source = OpenFrameSource(input, FrameSize{kWidth, kHeight}, &failure);
  if (!source) Die(failure.message);
  std::string error;
  std::unique_ptr<FrameSink> writer;
  std::vector<FrameSink*> sinks;
  if (output) {
    writer = OpenVideoWriter((Folder() / (std::string("out") + output->extension)).string(),
                             Video(output->kind, encoderThreads), &error);
    if (!writer) Die(error);
    sinks.push_back(writer.get());
  }
  PipelineSettings settings;
  settings.frameLimit = frames;
  settings.rate = kRate;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.serial = serial;
  std::int64_t written = 0;
  const double wall = bench::WallMilliseconds();
  const double cpu = bench::ProcessCpuMilliseconds();
  failure = RunPipeline(*source, stage, sinks, settings, nullptr, &written);
  const double wallSpent = bench::WallMilliseconds() - wall;
  const double cpuSpent = bench::ProcessCpuMilliseconds() - cpu;
  if (failure.Failed()) Die(failure.message);
  // A writer that was given frames finishes inside the pipeline; its file is
  // part of the cost.
  writer.reset();
  return {1000.0 * static_cast<double>(written) / wallSpent,
          cpuSpent / static_cast<double>(std::max<std::int64_t>(written, 1))};
}

double Median(std::vector<double> values) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Row {
  std::string name;
  std::function<Run()> run;
  std::vector<double> fps, cpu;
  double Fps() const { return Median(fps); }
  double Cpu() const { return Median(cpu); }
};

int Main(int argc, char** argv) {
  // Rounds interleaved unless the command line says otherwise (a later flag wins).
  std::vector<char*> args{argv[0],
                          const_cast<char*>("--benchmark_enable_random_interleaving=true")};
  args.insert(args.end(), argv + 1, argv + argc);
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  int rounds = 3;
  std::int64_t frames = 12;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (hasValue && std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (hasValue && std::strcmp(argv[i], "--frames") == 0) {
      frames = std::max(2, std::atoi(argv[++i]));
    } else {
      Die(std::string("usage: kiv_render_bench [--rounds N] [--frames N]; not '") + argv[i] + "'");
    }
  }
  const std::string still = MakeStill();
  std::map<std::string, std::string> clips;
  for (const Codec& codec : kCodecs) clips[codec.name] = MakeClip(codec, frames);

  Failure failure;
  auto renderer = PluginRenderer::Create({KIV_PLUGIN_PATH, kWidth, kHeight, 120.0, {}}, &failure);
  if (!renderer) Die(failure.message);
  std::printf("1080p, %lld frames a render, %d rounds, GL: %s\n", static_cast<long long>(frames),
              rounds, renderer->Renderer().c_str());
  // Once untimed: the GL driver compiles its shader variants on first use.
  RenderOnce(*renderer, still, nullptr, false, 2);

  PassThrough passThrough;
  std::vector<Row> rows;
  auto add = [&rows](std::string name, std::function<Run()> run) {
    rows.push_back(Row{std::move(name), std::move(run), {}, {}});
  };
  add("plug-in alone", [&] { return RenderOnce(*renderer, still, nullptr, false, frames); });
  for (const Codec& codec : kCodecs) {
    const std::string clip = clips[codec.name];
    const std::string name = codec.name;
    add(name + " decode+encode alone",
        [&, clip] { return RenderOnce(passThrough, clip, &codec, false, frames); });
    add(name + " one after the other",
        [&, clip] { return RenderOnce(*renderer, clip, &codec, true, frames); });
    add(name + " full render",
        [&, clip] { return RenderOnce(*renderer, clip, &codec, false, frames); });
  }
  // How many threads the encoder may start beside the GL driver's (ProRes
  // writes the same file whatever the number; x264 does not).
  for (int threads : {1, 2}) {
    const std::string clip = clips[kCodecs[0].name];
    add(std::string(kCodecs[0].name) + " full render, " + std::to_string(threads) + " enc. thr.",
        [&, clip, threads] {
          return RenderOnce(*renderer, clip, &kCodecs[0], false, frames, threads);
        });
  }
  const std::string stubbedClip = clips[kCodecs[0].name];
  add(std::string(kCodecs[0].name) + " encoder stubbed",
      [&] { return RenderOnce(*renderer, stubbedClip, nullptr, false, frames); });

  for (Row& row : rows) {
    benchmark::RegisterBenchmark(row.name.c_str(),
                                 [&row](benchmark::State& state) {
                                   for (auto _ : state) {
                                     const Run run = row.run();
                                     state.SetIterationTime(1.0 / run.fps);  // s per frame
                                     row.fps.push_back(run.fps);
                                     row.cpu.push_back(run.cpuPerFrame);
                                   }
                                   state.counters["fps"] = row.fps.back();
                                   state.counters["cpu_ms_per_frame"] = row.cpu.back();
                                 })
        ->Iterations(1)
        ->Repetitions(rounds)
        ->ReportAggregatesOnly(true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\n");

  std::printf("%-36s %8s %14s\n", "", "fps", "CPU ms/frame");
  std::map<std::string, double> fps;
  for (const Row& row : rows) {
    std::printf("%-36s %8.2f %14.0f\n", row.name.c_str(), row.Fps(), row.Cpu());
    fps[row.name] = row.Fps();
  }
  const double plugin = fps["plug-in alone"];
  for (const Codec& codec : kCodecs) {
    const std::string name = codec.name;
    const double alone = fps[name + " decode+encode alone"];
    // One after the other a frame costs the plug-in's time plus decode+encode's.
    const double sequential = 1.0 / (1.0 / plugin + 1.0 / alone);
    const double full = fps[name + " full render"];
    std::printf(
        "%s: full render %.2f fps / one after the other %.2f fps (1/(1/%.2f + 1/%.2f)) = %.2f "
        "(target >= %.2f: %s); / measured one after the other %.2f fps = %.2f\n",
        name.c_str(), full, sequential, plugin, alone, full / sequential, kOverlapTarget,
        full / sequential >= kOverlapTarget ? "met" : "NOT met", fps[name + " one after the other"],
        full / fps[name + " one after the other"]);
  }
  const double stubbed = fps[std::string(kCodecs[0].name) + " encoder stubbed"];
  std::printf("encoder stubbed %.2f fps / plug-in alone %.2f fps = %.2f (a GPU's target >= %.2f)\n",
              stubbed, plugin, stubbed / plugin, kStubbedTarget);
  renderer.reset();
  std::filesystem::remove_all(Folder());
  return 0;
}

}  // namespace
}  // namespace kiv::render

int main(int argc, char** argv) {
  // The plug-in's clock follows the host time, as in kiv-render.
  ::setenv("FX_DEMO_CLOCK", "1", 1);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  kiv::render::QuietFfmpegLog();
  return kiv::render::Main(argc, argv);
}
