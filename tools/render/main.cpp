// kiv-render: the Kiv Sorvaneth plug-in applied to pictures and clips from the
// command line, through the same FFGL calls a VJ host makes.
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/render/cli_options.h"
#include "tools/render/contact_sheet_sink.h"
#include "tools/render/ffmpeg_util.h"
#include "tools/render/frame_source.h"
#include "tools/render/output_transaction.h"
#include "tools/render/parameter_assignment.h"
#include "tools/render/plugin_renderer.h"
#include "tools/render/png_sink.h"
#include "tools/render/progress.h"
#include "tools/render/render_pipeline.h"
#include "tools/render/sequence_pattern.h"
#include "tools/render/video_writer.h"

namespace kiv::render {
namespace {

constexpr FrameSize kDemoSize{960, 540};
constexpr double kDefaultSeconds = 4.0;  // for inputs without an end: stills and the demo

int Report(const Failure& failure) {
  std::fprintf(stderr, "kiv-render: error: %s\n", failure.message.c_str());
  return static_cast<int>(failure.code);
}

void Warn(const RenderOptions& options, const std::string& text) {
  if (!options.quiet) std::fprintf(stderr, "kiv-render: warning: %s\n", text.c_str());
}

std::string DefaultPluginPath() {
  std::error_code code;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", code);
  const std::filesystem::path folder = code ? std::filesystem::path(".") : self.parent_path();
  return (folder / "Kiv_Sorvaneth.so").string();
}

void OnSignal(int) { RequestPipelineStop(); }

// A still picture needs one frame; anything else a clip's worth.
bool OnlyStills(const RenderOptions& options) {
  if (options.outputs.empty() || !options.contactSheet.empty()) return false;
  for (const Output& output : options.outputs) {
    if (output.kind != OutputKind::kPngStill) return false;
  }
  return true;
}

std::string RateText(FrameRate rate) {
  char text[32];
  if (rate.denominator == 1) {
    std::snprintf(text, sizeof text, "%d", rate.numerator);
  } else {
    std::snprintf(text, sizeof text, "%.3g", rate.Value());
  }
  return text;
}

// The plug-in's table, printed the way the host sees it.
int ListParameters(const RenderOptions& options) {
  const FrameSize size = options.size.value_or(FrameSize{64, 36});
  Failure failure;
  auto renderer = PluginRenderer::Create(
      {options.plugin, size.width, size.height, options.bpm, options.gpu}, &failure);
  if (!renderer) return Report(failure);
  std::fputs(FormatParameterTable(renderer->Parameters()).c_str(), stdout);
  return 0;
}

Failure ApplyAssignments(const RenderOptions& options, PluginRenderer& renderer) {
  for (const std::string& assignment : options.assignments) {
    ParameterSetting setting;
    std::string error;
    if (!ResolveAssignment(assignment, renderer.Parameters(), &setting, &error)) {
      return Fail(ExitCode::kUsage, error);
    }
    if (!setting.warning.empty()) Warn(options, setting.warning);
    renderer.SetParameter(setting.index, setting.value);
  }
  return {};
}

int Render(const RenderOptions& options) {
  Failure failure;
  auto source =
      OpenFrameSource(options.input, options.size.value_or(kDemoSize), options.start, &failure);
  if (!source) return Report(failure);

  const FrameRate rate = options.fps ? *options.fps : source->Rate().value_or(FrameRate{30, 1});
  const FrameSize size = options.size.value_or(FrameSize{source->Width(), source->Height()});
  const auto firstIndex = static_cast<std::int64_t>(std::llround(options.start * rate.Value()));
  for (const Output& output : options.outputs) {
    const std::string problem = CheckOutputSize(output.kind, size.width, size.height);
    if (!problem.empty()) return Report(Fail(ExitCode::kUsage, problem));
  }

  PipelineSettings settings;
  settings.firstIndex = firstIndex;
  settings.rate = rate;
  settings.width = size.width;
  settings.height = size.height;
  const std::optional<std::int64_t> available = source->FramesFrom(firstIndex, rate);
  if (available && *available == 0) {
    char start[32];
    std::snprintf(start, sizeof start, "%g", options.start);
    return Report(Fail(ExitCode::kInput, "the input ends before --start " + std::string(start)));
  }
  if (options.frames) {
    settings.frameLimit = *options.frames;
  } else if (options.duration) {
    settings.frameLimit = std::max<std::int64_t>(1, std::llround(*options.duration * rate.Value()));
  } else if (OnlyStills(options)) {
    settings.frameLimit = 1;
  } else if (source->Endless()) {
    settings.frameLimit = std::llround(kDefaultSeconds * rate.Value());
  }
  std::optional<std::int64_t> total = settings.frameLimit;
  if (available) total = total ? std::min(*total, *available) : *available;

  auto renderer = PluginRenderer::Create(
      {options.plugin, size.width, size.height, options.bpm, options.gpu}, &failure);
  if (!renderer) return Report(failure);
  failure = ApplyAssignments(options, *renderer);
  if (failure.Failed()) return Report(failure);

  // Every file is written under a temporary name and appears only when all
  // of them are complete.
  OutputTransaction transaction;
  std::vector<std::unique_ptr<FrameSink>> sinks;
  std::string error;
  for (const Output& output : options.outputs) {
    SequencePattern pattern;
    const std::string probe = output.kind == OutputKind::kPngSequence &&
                                      ParseSequencePattern(output.path, &pattern, &error)
                                  ? FormatSequencePath(pattern, 0)
                                  : output.path;
    if (!CanCreateFile(probe, &error)) return Report(Fail(ExitCode::kOutput, error));
    switch (output.kind) {
      case OutputKind::kPngStill:
        sinks.push_back(MakePngStillSink(transaction.Stage(output.path), options.premultiplied));
        break;
      case OutputKind::kPngSequence:
        sinks.push_back(MakePngSequenceSink(output.path, transaction, options.premultiplied));
        break;
      default: {
        VideoSettings video{output.kind,           size.width,        size.height, rate,
                            options.premultiplied, options.background};
        auto writer = OpenVideoWriter(transaction.Stage(output.path), video, &error);
        if (!writer)
          return Report(Fail(ExitCode::kOutput, "cannot write '" + output.path + "': " + error));
        sinks.push_back(std::move(writer));
      }
    }
  }
  if (!options.contactSheet.empty()) {
    if (!CanCreateFile(options.contactSheet, &error)) return Report(Fail(ExitCode::kOutput, error));
    sinks.push_back(MakeContactSheetSink(transaction.Stage(options.contactSheet), size.width,
                                         size.height, total));
  }

  ProgressReporter progress(stderr, !options.quiet && ::isatty(STDERR_FILENO) != 0, total);
  std::vector<FrameSink*> sinkPointers;
  for (auto& sink : sinks) sinkPointers.push_back(sink.get());
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::int64_t frames = 0;
  failure = RunPipeline(
      *source, *renderer, sinkPointers, settings,
      [&progress](std::int64_t done) { progress.Update(done); }, &frames);
  sinks.clear();  // closes the files before they are renamed or removed
  if (!failure.Failed() && !transaction.Commit(&error)) failure = Fail(ExitCode::kOutput, error);
  if (failure.Failed()) {
    transaction.Abort();
    progress.Abandon();
    return Report(failure);
  }

  const double seconds = progress.ElapsedSeconds();
  std::vector<std::string> written;
  for (const Output& output : options.outputs) {
    written.push_back(output.path + " (" + OutputKindName(output.kind) + ")");
  }
  if (!options.contactSheet.empty()) written.push_back(options.contactSheet + " (contact sheet)");
  std::string list;
  for (std::size_t i = 0; i < written.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == written.size() ? " and " : ", ") + written[i];
  }
  char summary[1024];
  std::snprintf(summary, sizeof summary,
                "kiv-render: %lld frame%s %dx%d at %s fps from %s -> %s in %.1f s (%.1f fps) on %s",
                static_cast<long long>(frames), frames == 1 ? "" : "s", size.width, size.height,
                RateText(rate).c_str(), source->Describe().c_str(), list.c_str(), seconds,
                seconds > 0.0 ? frames / seconds : 0.0, renderer->Renderer().c_str());
  if (!options.quiet) progress.Finish(summary);
  return 0;
}

int Main(int argc, char** argv) {
  RenderOptions options;
  const ParseResult parsed = ParseCommandLine(argc, argv, &options);
  if (parsed.status == ParseStatus::kExit) {
    std::fputs(parsed.text.c_str(), stdout);
    return 0;
  }
  if (parsed.status == ParseStatus::kError) return Report(Fail(ExitCode::kUsage, parsed.text));
  for (const std::string& warning : parsed.warnings) Warn(options, warning);
  if (options.plugin.empty()) options.plugin = DefaultPluginPath();

  // The plug-in's `time` follows the host time we send (frame index / rate),
  // not the wall clock, so the same command renders the same frames. It reads
  // the variable once, at its first frame.
  ::setenv("FX_DEMO_CLOCK", "1", 1);
  QuietFfmpegLog();
  return options.listParams ? ListParameters(options) : Render(options);
}

}  // namespace
}  // namespace kiv::render

int main(int argc, char** argv) { return kiv::render::Main(argc, argv); }
