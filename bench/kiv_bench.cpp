// kiv-bench: where does a frame of the plug-in go? Runs the real plug-in through the host
// library at several output sizes on the built-in demo subject and prints, per size, the
// pass timer's eight stage times, the whole frame, a plain copy of the input, and the
// ratios frame / plain copy and frame / main pass from the same run; then what the first
// and the second instance on one context cost to make.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/plain_copy.h"
#include "platform/gl.h"
#include "tools/ffglhost/gl_context.h"
#include "tools/ffglhost/gl_resources.h"
#include "tools/ffglhost/pass_times.h"
#include "tools/ffglhost/plugin_instance.h"
#include "tools/ffglhost/plugin_library.h"
#include "tools/ffglhost/stream_capture.h"
#include "tools/render/alpha.h"
#include "tools/render/cli_options.h"
#include "tools/render/demo_subject.h"
#include "tools/render/parameter_assignment.h"

namespace kiv::bench {
namespace {

using render::FrameSize;

// The pass timer averages over this many frames.
constexpr int kPassTimerFrames = 30;
// Frames made before any is measured: the first ones create targets and lazy programs.
constexpr int kWarmUpFrames = 3;
// Distinct input pictures, cycled; enough for motion and physics to have work.
constexpr int kPictures = 6;
constexpr double kFps = 30.0;
constexpr float kBpm = 120.0f;

struct Options {
  std::vector<FrameSize> sizes;
  int frames = 15;
  std::string plugin;
  std::vector<std::string> assignments;
};

struct SizeResult {
  FrameSize size;
  host::PassTimes stages;
  double frameMs = 0.0;  // median wall time of a frame call, pass timer off
  double copyMs = 0.0;   // median wall time of the plain copy
};

double Milliseconds() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

// Wall time of `work` with the GL queue empty before and drained after.
template <typename Work>
double Timed(Work&& work) {
  glFinish();
  const double start = Milliseconds();
  work();
  glFinish();
  return Milliseconds() - start;
}

std::string DefaultPluginPath() {
  std::error_code code;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", code);
  const std::filesystem::path folder = code ? std::filesystem::path(".") : self.parent_path();
  return (folder / "Kiv_Sorvaneth.so").string();
}

// A private copy of the plug-in file loaded as a library of its own, so that its
// process-wide state (the pass timer's switch, read at load; the program cache) is its own.
std::unique_ptr<host::PluginLibrary> LoadCopy(const std::string& path, bool passTimes,
                                              std::string* error) {
  static int copies = 0;
  const std::filesystem::path copy =
      std::filesystem::temp_directory_path() /
      ("kiv_bench_" + std::to_string(::getpid()) + "_" + std::to_string(++copies) + ".so");
  std::error_code code;
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, code);
  if (code) {
    *error = "cannot copy " + path + ": " + code.message();
    return nullptr;
  }
  if (passTimes) {
    ::setenv("FX_PASS_TIMES", "1", 1);
  } else {
    ::unsetenv("FX_PASS_TIMES");
  }
  auto library = host::PluginLibrary::Load(copy.string(), error);
  ::unsetenv("FX_PASS_TIMES");
  std::filesystem::remove(copy, code);  // the mapping stays valid
  return library;
}

// The demo subject at one size: a few premultiplied pictures, bottom row first, and the
// host's input texture and framebuffer.
class Stage {
 public:
  explicit Stage(FrameSize size)
      : size_(size), input_(size.width, size.height), output_(size.width, size.height) {
    for (int i = 0; i < kPictures; ++i) {
      render::Image picture = render::DrawDemoSubject(size.width, size.height, i / kFps);
      render::Premultiply(picture);
      render::FlipRows(picture);
      pictures_.push_back(std::move(picture.pixels));
    }
  }

  // Uploads picture `index` and sends its time and beat.
  void Prepare(host::PluginInstance& instance, int index) {
    input_.Upload(pictures_[static_cast<std::size_t>(index % kPictures)]);
    const double seconds = index / kFps;
    instance.SetTime(seconds);
    const double bars = seconds * kBpm / 240.0;
    instance.SetBeat(kBpm, static_cast<float>(bars - static_cast<long long>(bars)));
  }

  // The frame call alone, in milliseconds.
  double Frame(host::PluginInstance& instance, bool* ok) {
    return Timed([&] { *ok = instance.ProcessFrame(&input_, output_) == ffgl::kSuccess && *ok; });
  }

  double Copy(const PlainCopy& copy) {
    return Timed([&] { copy.Draw(input_, output_); });
  }

 private:
  FrameSize size_;
  host::InputTexture input_;
  host::HostFramebuffer output_;
  std::vector<std::vector<std::uint8_t>> pictures_;
};

class Bench {
 public:
  explicit Bench(Options options) : options_(std::move(options)) {}

  int Run() {
    std::string error;
    context_ = host::GlContext::CreateHeadless(&error);
    if (!context_) return Fail("no OpenGL 4.1 context: " + error);
    // Two copies of the plug-in: one with the pass timer, one without it for the frame
    // times (the pass timer waits for the GPU after every stage).
    plain_ = LoadCopy(options_.plugin, false, &error);
    if (plain_) timed_ = LoadCopy(options_.plugin, true, &error);
    if (!plain_ || !timed_) return Fail(error);
    copy_ = std::make_unique<PlainCopy>();
    if (!copy_->Ready()) return Fail("cannot build the plain copy program");

    std::printf("kiv-bench: %s on %s\n", options_.plugin.c_str(),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (!MeasureInstantiation()) return 1;
    std::vector<SizeResult> results;
    for (const FrameSize& size : options_.sizes) {
      SizeResult result;
      if (!MeasureSize(size, &result)) return 1;
      results.push_back(result);
      PrintRow(result, results.size() == 1);
    }
    return 0;
  }

 private:
  int Fail(const std::string& message) {
    std::fprintf(stderr, "kiv-bench: error: %s\n", message.c_str());
    return 1;
  }

  std::unique_ptr<host::PluginInstance> Instantiate(host::PluginLibrary& library, FrameSize size) {
    std::string error;
    auto instance = host::PluginInstance::Create(library, size.width, size.height, &error);
    if (!instance) {
      Fail(error);
      return nullptr;
    }
    for (const std::string& assignment : options_.assignments) {
      render::ParameterSetting setting;
      if (!render::ResolveAssignment(assignment, library.Parameters(instance->Handle()), &setting,
                                     &error)) {
        Fail(error);
        return nullptr;
      }
      instance->SetParameter(setting.index, setting.value);
    }
    return instance;
  }

  // The first instance of the process compiles every program; the second, on the same
  // context, takes them from the program cache.
  bool MeasureInstantiation() {
    const FrameSize size = options_.sizes.front();
    std::unique_ptr<host::PluginInstance> first, second;
    const double cold = Timed([&] { first = Instantiate(*plain_, size); });
    const double warm = Timed([&] { second = Instantiate(*plain_, size); });
    if (!first || !second) return false;
    Stage stage(size);
    bool ok = true;
    stage.Prepare(*first, 0);
    const double firstFrame = stage.Frame(*first, &ok);
    stage.Prepare(*second, 0);
    const double secondFrame = stage.Frame(*second, &ok);
    if (!ok) return Fail("the plug-in failed a frame") == 0;
    std::printf(
        "instantiation at %dx%d: first instance %.1f ms (first frame %.1f ms), second on the "
        "same context %.1f ms (first frame %.1f ms)\n",
        size.width, size.height, cold, firstFrame, warm, secondFrame);
    return true;
  }

  bool MeasureSize(FrameSize size, SizeResult* result) {
    result->size = size;
    Stage stage(size);
    bool ok = true;
    {
      // The pass timer prints every 30th frame of its library: one window to warm up, one
      // to measure.
      auto instance = Instantiate(*timed_, size);
      if (!instance) return false;
      host::StreamCapture capture(stderr);
      for (int i = 0; i < 2 * kPassTimerFrames; ++i) {
        stage.Prepare(*instance, i);
        stage.Frame(*instance, &ok);
      }
      const std::vector<host::PassTimes> lines = host::ParsePassTimes(capture.Finish());
      if (lines.empty()) return Fail("the plug-in printed no pass times") == 0;
      result->stages = lines.back();
    }
    {
      auto instance = Instantiate(*plain_, size);
      if (!instance) return false;
      std::vector<double> frames;
      for (int i = 0; i < kWarmUpFrames + options_.frames; ++i) {
        stage.Prepare(*instance, i);
        const double ms = stage.Frame(*instance, &ok);
        if (i >= kWarmUpFrames) frames.push_back(ms);
      }
      result->frameMs = Median(frames);
    }
    if (!ok) return Fail("the plug-in failed a frame") == 0;
    std::vector<double> copies;
    for (int i = 0; i < kWarmUpFrames + options_.frames; ++i) {
      const double ms = stage.Copy(*copy_);
      if (i >= kWarmUpFrames) copies.push_back(ms);
    }
    result->copyMs = Median(copies);
    return true;
  }

  void PrintRow(const SizeResult& result, bool heading) {
    if (heading) {
      std::printf("\nstage ms: pass timer, mean of %d frames; frame and copy ms: median of %d\n",
                  kPassTimerFrames, options_.frames);
      std::printf("%-11s", "size");
      for (const auto& stage : result.stages.stages) std::printf(" %7s", stage.first.c_str());
      std::printf(" %8s %8s %8s %10s %10s\n", "sum", "frame", "copy", "frame/copy", "frame/main");
    }
    char size[32];
    std::snprintf(size, sizeof size, "%dx%d", result.size.width, result.size.height);
    std::printf("%-11s", size);
    for (const auto& stage : result.stages.stages) std::printf(" %7.2f", stage.second);
    const double main = result.stages.Of("main").value_or(0.0);
    std::printf(" %8.2f %8.2f %8.2f %10.1f %10.2f\n", result.stages.Total(), result.frameMs,
                result.copyMs, result.frameMs / std::max(result.copyMs, 1e-3),
                result.frameMs / std::max(main, 1e-3));
    std::fflush(stdout);
  }

  Options options_;
  // Declared in the order they are made; destroyed in reverse, the context last.
  std::unique_ptr<host::GlContext> context_;
  std::unique_ptr<host::PluginLibrary> plain_;
  std::unique_ptr<host::PluginLibrary> timed_;
  std::unique_ptr<PlainCopy> copy_;
};

bool ParseOptions(int argc, char** argv, Options* options, int* exitCode) {
  CLI::App app{
      "Where a frame of the Kiv Sorvaneth plug-in goes: stage times, the whole frame\n"
      "and a plain copy of the input at several sizes, and instantiation cost.",
      "kiv-bench"};
  std::vector<std::string> sizes{"960x540", "1280x720", "1920x1080", "3840x2160"};
  app.add_option("--sizes", sizes, "Output sizes (default 960x540 1280x720 1920x1080 3840x2160)")
      ->type_name("WxH")
      ->delimiter(',');
  app.add_option("--frames", options->frames, "Frames timed per size for frame and copy (15)")
      ->check(CLI::PositiveNumber);
  app.add_option("--plugin", options->plugin,
                 "The FFGL plug-in (default: Kiv_Sorvaneth.so beside kiv-bench)")
      ->type_name("PATH");
  app.add_option("--set", options->assignments, "Set a parameter, as kiv-render --set")
      ->type_name("NAME=VALUE");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    *exitCode = app.exit(error);
    return false;
  }
  for (const std::string& text : sizes) {
    FrameSize size;
    if (!render::ParseFrameSize(text, &size)) {
      std::fprintf(stderr, "kiv-bench: error: bad size '%s' (WxH)\n", text.c_str());
      *exitCode = 2;
      return false;
    }
    options->sizes.push_back(size);
  }
  if (options->sizes.empty()) {
    std::fprintf(stderr, "kiv-bench: error: no size to measure\n");
    *exitCode = 2;
    return false;
  }
  if (options->plugin.empty()) options->plugin = DefaultPluginPath();
  return true;
}

}  // namespace
}  // namespace kiv::bench

int main(int argc, char** argv) {
  kiv::bench::Options options;
  int exitCode = 0;
  if (!kiv::bench::ParseOptions(argc, argv, &options, &exitCode)) return exitCode;
  // The shaders' time follows the host time we send, so every run draws the same frames.
  ::setenv("FX_DEMO_CLOCK", "1", 1);
  // The first instance is meant to compile from scratch, not from Mesa's disk cache of an
  // earlier run (a caller may still say otherwise).
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  return kiv::bench::Bench(std::move(options)).Run();
}
