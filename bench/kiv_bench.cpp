// kiv-bench: where does a frame of the plug-in go? Runs the real plug-in through the host
// library at several output sizes on the built-in demo subject and prints, per size, the
// pass timer's eight stage times, the whole frame, a plain copy of the input, and the ratios
// frame / plain copy and frame / main pass from the same run; before that, what the first
// and the second instance on one context cost to make. Then, per size, what debris costs: a
// frame with "Leaf Paper" debris after the subject has run for 2 s, against the same frame
// with "Material" "None". Then, per size, each pass of the analysis fields at its own size.
// With --baseline, a second build of the plug-in runs frame for frame alongside, so both
// meet the same machine load.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/plain_copy.h"
#include "framework/frame_math.h"
#include "framework/perf_texts.h"
#include "platform/gl.h"
#include "tools/ffglhost/gl_context.h"
#include "tools/ffglhost/gl_resources.h"
#include "tools/ffglhost/pass_times.h"
#include "tools/ffglhost/plugin_instance.h"
#include "tools/ffglhost/plugin_library.h"
#include "tools/ffglhost/stream_capture.h"
#include "tools/presets/tool_files.h"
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
// What a plain frame (default parameters, no debris) may cost against its main pass: the
// pass timer's stage sum over its main stage.
constexpr double kFrameOverMainTarget = 1.25;
// The debris rows: frames the subject runs before any is measured, so that most pieces
// live, and the settings of the two instances compared.
constexpr int kDebrisWarmUpFrames = 60;
const char* const kDebrisSettings[] = {"Material=Leaf Paper", "Debris=1"};
const char* const kNoDebrisSettings[] = {"Material=None", "Debris=1"};
// A frame with debris may cost at most this many plain frames.
constexpr double kDebrisTarget = 1.5;

struct Options {
  std::vector<FrameSize> sizes;
  int frames = 15;
  std::string plugin;
  std::string baseline;
  std::vector<std::string> variants;
  std::string gpu;
  std::vector<std::string> assignments;
  bool mainRows = true;
  bool debrisRows = true;
  bool fieldRows = true;
};

// One build of the plug-in, loaded twice: with the pass timer, and without it for the frame
// times (the pass timer waits for the GPU at every stage); a third time with the pass timer
// timing each field pass, for the field table alone (it waits for the GPU at every pass).
struct Build {
  std::string label;
  std::string path;
  std::unique_ptr<host::PluginLibrary> timed;
  std::unique_ptr<host::PluginLibrary> plain;
  std::unique_ptr<host::PluginLibrary> fieldTimed;
};

struct Row {
  host::PassTimes stages;
  Cost frame;  // median of a frame call with the pass timer off
};

struct FieldRow {
  host::PassTimes stages;
  host::PassTimes passes;
};

struct DebrisRow {
  host::PassTimes stages;  // of the debris frames
  Cost debris;             // medians of the frame calls with debris
  Cost none;               // and of the same frames without
};

// A private copy of the plug-in file loaded as a library of its own, so that its
// process-wide state (the pass timer's switch, read at load; the program cache) is its own.
// `passTimes`: the value "FX_PASS_TIMES" has while it loads, none for unset.
std::unique_ptr<host::PluginLibrary> LoadCopy(const std::string& path, const char* passTimes,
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
  if (passTimes != nullptr) {
    ::setenv("FX_PASS_TIMES", passTimes, 1);
  } else {
    ::unsetenv("FX_PASS_TIMES");
  }
  auto library = host::PluginLibrary::Load(copy.string(), error);
  ::unsetenv("FX_PASS_TIMES");
  std::filesystem::remove(copy, code);  // the mapping stays valid
  return library;
}

std::vector<std::uint8_t> DemoPicture(FrameSize size, int index) {
  render::Image picture = render::DrawDemoSubject(size.width, size.height, index / kFps);
  render::Premultiply(picture);
  render::FlipRows(picture);
  return std::move(picture.pixels);
}

// The demo subject at one size: a few premultiplied pictures, bottom row first, and the
// host's input texture and framebuffer. A running scene draws the subject anew for every
// frame, so that it runs across the picture as in the demo.
class Scene {
 public:
  explicit Scene(FrameSize size, bool running = false)
      : size_(size),
        running_(running),
        input_(size.width, size.height),
        output_(size.width, size.height) {
    for (int i = 0; i < kPictures && !running_; ++i) pictures_.push_back(DemoPicture(size, i));
  }

  // Uploads picture `index`, sends its time and beat and makes the frame call; answers the
  // call's cost alone.
  Cost Frame(host::PluginInstance& instance, int index, bool* ok) {
    if (running_) {
      if (index != drawnIndex_) {
        drawn_ = DemoPicture(size_, index);
        drawnIndex_ = index;
      }
      input_.Upload(drawn_);
    } else {
      input_.Upload(pictures_[static_cast<std::size_t>(index % kPictures)]);
    }
    const double seconds = index / kFps;
    instance.SetTime(seconds);
    const double bars = seconds * kBpm / 240.0;
    instance.SetBeat(kBpm, static_cast<float>(bars - static_cast<long long>(bars)));
    return Measure([&] {
      if (instance.ProcessFrame(&input_, output_) != ffgl::kSuccess) *ok = false;
    });
  }

  Cost Copy(const PlainCopy& copy) {
    return Measure([&] { copy.Draw(input_, output_); });
  }

 private:
  FrameSize size_;
  bool running_;
  host::InputTexture input_;
  host::HostFramebuffer output_;
  std::vector<std::vector<std::uint8_t>> pictures_;
  std::vector<std::uint8_t> drawn_;
  int drawnIndex_ = -1;
};

class Bench {
 public:
  explicit Bench(Options options) : options_(std::move(options)) {}

  int Run() {
    std::string error;
    context_ = host::GlContext::CreateHeadless(host::ParseGpuChoice(options_.gpu), &error);
    if (!context_) return Fail("no OpenGL 4.1 context: " + error);
    if (!options_.baseline.empty() && !AddBuild("baseline", options_.baseline)) return 1;
    if (!AddBuild(options_.baseline.empty() ? "" : "current", options_.plugin)) return 1;
    for (const std::string& path : options_.variants) {
      if (!AddBuild(std::filesystem::path(path).stem().string(), path)) return 1;
    }
    copy_ = std::make_unique<PlainCopy>();
    if (!copy_->Ready()) return Fail("cannot build the plain copy program");

    std::printf("kiv-bench " KIV_VERSION " on %s; %s\n",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                options_.assignments.empty() ? "default parameters" : "parameters as set");
    for (const Build& build : builds_) {
      std::printf("%s%s%s\n", build.label.c_str(), build.label.empty() ? "" : ": ",
                  build.path.c_str());
    }
    for (Build& build : builds_) {
      if (!MeasureInstantiation(build)) return 1;
    }
    if (options_.mainRows) {
      PrintHeading();
      for (const FrameSize& size : options_.sizes) {
        if (!MeasureSize(size)) return 1;
      }
      std::printf(
          "\nstage ms: the pass timer's means over %d frames; sum: their total; frame, copy: "
          "medians of %d\nframe calls with the pass timer off and of a plain copy of the input, "
          "in process CPU ms (wall ms in brackets);\nframe/copy from CPU times, frame/main = sum "
          "/ main (target: at most %.2f with the default parameters).\n",
          kPassTimerFrames, options_.frames, kFrameOverMainTarget);
    }
    if (options_.debrisRows) {
      PrintDebrisHeading();
      for (const FrameSize& size : options_.sizes) {
        if (!MeasureDebris(size)) return 1;
      }
      std::printf(
          "\nThe demo subject runs for %.0f s before anything is measured, then: debris and "
          "sum, the pass timer's\n\"debris\" stage and stage total over %d frames with "
          "\"Material\" \"Leaf Paper\", \"Debris\" 1; frame: medians of %d\nframe calls with "
          "the pass timer off, with debris and with \"Material\" \"None\" on the same frames, in "
          "process\nCPU ms (wall ms in brackets); debris/none from CPU times.\n",
          kDebrisWarmUpFrames / kFps, kPassTimerFrames, options_.frames);
    }
    if (options_.fieldRows) {
      PrintFieldHeading();
      for (const FrameSize& size : options_.sizes) {
        if (!MeasureFields(size)) return 1;
      }
      std::printf(
          "\nEach pass of stages \"stab\" and \"fields\", timed on its own (glFinish before and "
          "after) and averaged\nover %d frames; the input stabilisation and the reveal passes at "
          "the input's size (the reveal only\nwith \"Motion_Mode\" on), the others at the field "
          "size. other: the two stages' time outside\nthese passes.\n",
          kPassTimerFrames);
    }
    return 0;
  }

 private:
  int Fail(const std::string& message) {
    std::fprintf(stderr, "kiv-bench: error: %s\n", message.c_str());
    return 1;
  }

  bool AddBuild(const std::string& label, const std::string& path) {
    Build build{label, path, nullptr, nullptr, nullptr};
    std::string error;
    build.timed = LoadCopy(path, "1", &error);
    if (build.timed) build.plain = LoadCopy(path, nullptr, &error);
    if (!build.timed || !build.plain) return Fail(error) == 0;
    if (options_.fieldRows) {
      build.fieldTimed = LoadCopy(path, "fields", &error);
      if (!build.fieldTimed) return Fail(error) == 0;
    }
    builds_.push_back(std::move(build));
    return true;
  }

  // An instance with the command line's settings, then `extra` (which win).
  std::unique_ptr<host::PluginInstance> Instantiate(host::PluginLibrary& library, FrameSize size,
                                                    const std::vector<std::string>& extra = {}) {
    std::string error;
    auto instance = host::PluginInstance::Create(library, size.width, size.height, &error);
    if (!instance) {
      Fail(error);
      return nullptr;
    }
    std::vector<std::string> assignments = options_.assignments;
    assignments.insert(assignments.end(), extra.begin(), extra.end());
    for (const std::string& assignment : assignments) {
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

  // The first instance of a library compiles every program (the driver compiles the last
  // pieces at the first draw); the second, on the same context, takes them from the
  // program cache.
  bool MeasureInstantiation(Build& build) {
    const FrameSize size = options_.sizes.front();
    Scene scene(size);
    std::unique_ptr<host::PluginInstance> first, second;
    const Cost cold = Measure([&] { first = Instantiate(*build.plain, size); });
    if (!first) return false;
    bool ok = true;
    const Cost coldFrame = scene.Frame(*first, 0, &ok);
    const Cost warm = Measure([&] { second = Instantiate(*build.plain, size); });
    if (!second) return false;
    const Cost warmFrame = scene.Frame(*second, 0, &ok);
    if (!ok) return Fail("the plug-in failed a frame") == 0;
    std::printf(
        "%s%sinstantiation at %dx%d, wall ms: first instance %.0f + first frame %.0f, second "
        "instance on the same context %.1f + first frame %.0f\n",
        build.label.c_str(), build.label.empty() ? "" : " ", size.width, size.height, cold.wall,
        coldFrame.wall, warm.wall, warmFrame.wall);
    return true;
  }

  // `frames` frames of an instance of every build's `library`, frame for frame in turn, with
  // `settings`; hands `take` what each frame printed on the standard error stream. False when
  // an instance cannot be made; `ok` false when a frame failed.
  template <typename Take>
  bool PrintedFrames(Scene& scene, FrameSize size,
                     std::unique_ptr<host::PluginLibrary> Build::*library,
                     const std::vector<std::string>& settings, int frames, Take take, bool* ok) {
    std::vector<std::unique_ptr<host::PluginInstance>> instances;
    for (Build& build : builds_) {
      instances.push_back(Instantiate(*(build.*library), size, settings));
      if (!instances.back()) return false;
    }
    host::StreamCapture capture(stderr);
    for (int i = 0; i < frames; ++i) {
      for (std::size_t b = 0; b < builds_.size(); ++b) {
        scene.Frame(*instances[b], i, ok);
        take(b, capture.Take());
      }
    }
    return true;
  }

  // Every build renders the same frames, one after the other, so that a change of machine
  // load meets all of them alike.
  bool MeasureSize(FrameSize size) {
    Scene scene(size);
    bool ok = true;
    std::vector<Row> rows(builds_.size());
    // Each library prints its averages at its 30th and 60th frame: one window to warm up,
    // one to measure.
    if (!PrintedFrames(
            scene, size, &Build::timed, {}, 2 * kPassTimerFrames,
            [&](std::size_t b, const std::string& text) {
              const std::vector<host::PassTimes> lines = host::ParsePassTimes(text);
              if (!lines.empty()) rows[b].stages = lines.back();
            },
            &ok)) {
      return false;
    }
    {
      std::vector<std::unique_ptr<host::PluginInstance>> instances;
      for (Build& build : builds_) {
        instances.push_back(Instantiate(*build.plain, size));
        if (!instances.back()) return false;
      }
      std::vector<std::vector<Cost>> frames(builds_.size());
      for (int i = 0; i < kWarmUpFrames + options_.frames; ++i) {
        for (std::size_t b = 0; b < builds_.size(); ++b) {
          const Cost cost = scene.Frame(*instances[b], i, &ok);
          if (i >= kWarmUpFrames) frames[b].push_back(cost);
        }
      }
      for (std::size_t b = 0; b < builds_.size(); ++b) rows[b].frame = MedianCost(frames[b]);
    }
    if (!ok) return Fail("the plug-in failed a frame") == 0;
    std::vector<Cost> copies;
    for (int i = 0; i < kWarmUpFrames + options_.frames; ++i) {
      const Cost cost = scene.Copy(*copy_);
      if (i >= kWarmUpFrames) copies.push_back(cost);
    }
    const Cost copy = MedianCost(copies);
    for (std::size_t b = 0; b < builds_.size(); ++b) {
      if (rows[b].stages.stages.empty()) return Fail("the plug-in printed no pass times") == 0;
      PrintRow(size, builds_[b].label, rows[b], copy);
    }
    if (!options_.baseline.empty()) PrintComparison(rows[0], rows[1]);
    std::fflush(stdout);
    return true;
  }

  // Debris frames against the same frames without debris, each build and each setting
  // frame for frame in turn.
  bool MeasureDebris(FrameSize size) {
    Scene scene(size, true);
    const std::vector<std::string> on(std::begin(kDebrisSettings), std::end(kDebrisSettings));
    const std::vector<std::string> off(std::begin(kNoDebrisSettings), std::end(kNoDebrisSettings));
    bool ok = true;
    std::vector<DebrisRow> rows(builds_.size());
    // The pass timer prints its means every 30 frames: the last window is measured.
    if (!PrintedFrames(
            scene, size, &Build::timed, on, kDebrisWarmUpFrames + kPassTimerFrames,
            [&](std::size_t b, const std::string& text) {
              const std::vector<host::PassTimes> lines = host::ParsePassTimes(text);
              if (!lines.empty()) rows[b].stages = lines.back();
            },
            &ok)) {
      return false;
    }
    {
      std::vector<std::unique_ptr<host::PluginInstance>> withDebris, without;
      for (Build& build : builds_) {
        withDebris.push_back(Instantiate(*build.plain, size, on));
        without.push_back(Instantiate(*build.plain, size, off));
        if (!withDebris.back() || !without.back()) return false;
      }
      std::vector<std::vector<Cost>> debrisCosts(builds_.size()), noneCosts(builds_.size());
      for (int i = 0; i < kDebrisWarmUpFrames + options_.frames; ++i) {
        for (std::size_t b = 0; b < builds_.size(); ++b) {
          const Cost debris = scene.Frame(*withDebris[b], i, &ok);
          const Cost none = scene.Frame(*without[b], i, &ok);
          if (i < kDebrisWarmUpFrames) continue;
          debrisCosts[b].push_back(debris);
          noneCosts[b].push_back(none);
        }
      }
      for (std::size_t b = 0; b < builds_.size(); ++b) {
        rows[b].debris = MedianCost(debrisCosts[b]);
        rows[b].none = MedianCost(noneCosts[b]);
      }
    }
    if (!ok) return Fail("the plug-in failed a frame") == 0;
    for (std::size_t b = 0; b < builds_.size(); ++b) {
      if (rows[b].stages.stages.empty()) return Fail("the plug-in printed no pass times") == 0;
      PrintDebrisRow(size, builds_[b].label, rows[b]);
    }
    std::fflush(stdout);
    return true;
  }

  // The field passes of every build on the same frames, frame for frame in turn.
  bool MeasureFields(FrameSize size) {
    Scene scene(size);
    bool ok = true;
    std::vector<FieldRow> rows(builds_.size());
    if (!PrintedFrames(
            scene, size, &Build::fieldTimed, {}, 2 * kPassTimerFrames,
            [&](std::size_t b, const std::string& text) {
              const std::vector<host::PassTimes> stages = host::ParsePassTimes(text);
              const std::vector<host::PassTimes> passes = host::ParseFieldPassTimes(text);
              if (!stages.empty()) rows[b].stages = stages.back();
              if (!passes.empty()) rows[b].passes = passes.back();
            },
            &ok)) {
      return false;
    }
    if (!ok) return Fail("the plug-in failed a frame") == 0;
    for (std::size_t b = 0; b < builds_.size(); ++b) {
      // A build from before the field passes were timed prints no such line.
      if (rows[b].stages.stages.empty()) return Fail("the plug-in printed no pass times") == 0;
      PrintFieldRow(size, builds_[b].label, rows[b]);
    }
    std::fflush(stdout);
    return true;
  }

  void PrintFieldHeading() {
    std::printf("\n%-18s %9s", "fields", "field");
    for (const char* pass : perf::kFieldPassNames) {
      std::printf(" %*s", std::max(7, static_cast<int>(std::strlen(pass))), pass);
    }
    std::printf(" %7s %7s %7s\n", "other", "stab", "fields");
  }

  void PrintFieldRow(FrameSize size, const std::string& label, const FieldRow& row) {
    char name[48];
    std::snprintf(name, sizeof name, "%dx%d %s", size.width, size.height, label.c_str());
    char field[24];
    std::snprintf(field, sizeof field, "%dx%d", kFieldWidth, FieldHeight(size.width, size.height));
    std::printf("%-18s %9s", name, field);
    double passes = 0.0;
    for (const char* pass : perf::kFieldPassNames) {
      const int width = std::max(7, static_cast<int>(std::strlen(pass)));
      if (const std::optional<double> ms = row.passes.Of(pass)) {
        std::printf(" %*.2f", width, *ms);
        passes += *ms;
      } else {
        std::printf(" %*s", width, "-");
      }
    }
    const double stab = row.stages.Of("stab").value_or(0.0);
    const double fields = row.stages.Of("fields").value_or(0.0);
    std::printf(" %7.2f %7.2f %7.2f\n", stab + fields - passes, stab, fields);
  }

  void PrintDebrisHeading() {
    std::printf("\n%-18s %9s %9s %17s %17s %11s  target <= %.2f\n", "debris", "debris", "sum",
                "frame debris", "frame none", "debris/none", kDebrisTarget);
  }

  void PrintDebrisRow(FrameSize size, const std::string& label, const DebrisRow& row) {
    char name[48];
    std::snprintf(name, sizeof name, "%dx%d %s", size.width, size.height, label.c_str());
    const double ratio = row.debris.cpu / std::max(row.none.cpu, 1e-3);
    std::printf("%-18s %9.2f %9.2f %8.1f (%6.1f) %8.1f (%6.1f) %11.2f  %s\n", name,
                row.stages.Of("debris").value_or(0.0), row.stages.Total(), row.debris.cpu,
                row.debris.wall, row.none.cpu, row.none.wall, ratio,
                ratio <= kDebrisTarget ? "met" : "not met");
  }

  void PrintHeading() {
    std::printf("\n%-18s", "size");
    for (const char* stage : {"stab", "fields", "hist", "pre", "state", "main", "blit", "debris"}) {
      std::printf(" %7s", stage);
    }
    std::printf(" %8s %17s %15s %10s %10s\n", "sum", "frame", "copy", "frame/copy", "frame/main");
  }

  void PrintRow(FrameSize size, const std::string& label, const Row& row, const Cost& copy) {
    char name[48];
    std::snprintf(name, sizeof name, "%dx%d %s", size.width, size.height, label.c_str());
    std::printf("%-18s", name);
    for (const auto& stage : row.stages.stages) std::printf(" %7.2f", stage.second);
    const double main = row.stages.Of("main").value_or(0.0);
    const double frameOverMain = row.stages.Total() / std::max(main, 1e-3);
    std::printf(" %8.2f %8.1f (%6.1f) %6.2f (%6.2f) %10.1f %10.2f %s\n", row.stages.Total(),
                row.frame.cpu, row.frame.wall, copy.cpu, copy.wall,
                row.frame.cpu / std::max(copy.cpu, 1e-3), frameOverMain,
                frameOverMain <= kFrameOverMainTarget ? "<= target" : "> target");
  }

  void PrintComparison(const Row& baseline, const Row& current) {
    std::printf(
        "%-18s current / baseline: frame CPU %.2f, stage sum %.2f, fields %.2f, main %.2f\n", "",
        current.frame.cpu / std::max(baseline.frame.cpu, 1e-3),
        current.stages.Total() / std::max(baseline.stages.Total(), 1e-3),
        current.stages.Of("fields").value_or(0.0) /
            std::max(baseline.stages.Of("fields").value_or(0.0), 1e-3),
        current.stages.Of("main").value_or(0.0) /
            std::max(baseline.stages.Of("main").value_or(0.0), 1e-3));
  }

  Options options_;
  // Declared in the order they are made; destroyed in reverse, the context last.
  std::unique_ptr<host::GlContext> context_;
  std::vector<Build> builds_;
  std::unique_ptr<PlainCopy> copy_;
};

bool ParseOptions(int argc, char** argv, Options* options, int* exitCode) {
  CLI::App app{
      "Where a frame of the Kiv Sorvaneth plug-in goes: stage times, the whole frame\n"
      "and a plain copy of the input at several sizes, and instantiation cost.",
      "kiv-bench"};
  std::vector<std::string> sizes{"960x540", "1280x720", "1920x1080", "3840x2160"};
  app.add_option("--sizes", sizes, "Output sizes (default 960x540,1280x720,1920x1080,3840x2160)")
      ->type_name("WxH,...")
      ->delimiter(',');
  app.add_option("--frames", options->frames, "Frames timed per size for frame and copy (15)")
      ->check(CLI::PositiveNumber);
  app.add_option(
         "--plugin", options->plugin,
         "The FFGL plug-in (default: Kiv_Sorvaneth.so beside kiv-bench, else the installed one)")
      ->type_name("PATH");
  app.add_option("--baseline", options->baseline,
                 "Another build of the plug-in, measured frame for frame alongside")
      ->type_name("PATH");
  app.add_option("--variant", options->variants,
                 "More builds of the plug-in, each measured frame for frame alongside and "
                 "labelled by its file name")
      ->type_name("PATH");
  app.add_option("--gpu", options->gpu, "GPU or software, as kiv-render --gpu")
      ->type_name("NAME|software");
  app.add_option("--set", options->assignments, "Set a parameter, as kiv-render --set")
      ->type_name("NAME=VALUE");
  app.set_version_flag("--version", "kiv-bench " KIV_VERSION);
  std::string rows = "all";
  app.add_option("--rows", rows,
                 "Which table: main (stages per size), debris (debris against none), fields "
                 "(each field pass), all")
      ->check(CLI::IsMember({"main", "debris", "fields", "all"}));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    *exitCode = app.exit(error);
    return false;
  }
  options->mainRows = rows == "main" || rows == "all";
  options->debrisRows = rows == "debris" || rows == "all";
  options->fieldRows = rows == "fields" || rows == "all";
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
  if (options->plugin.empty()) options->plugin = presets::DefaultPluginPath();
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
