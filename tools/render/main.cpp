// kiv-render: the Kiv Sorvaneth plug-in applied to pictures and clips from the
// command line, through the same FFGL calls a VJ host makes.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/presets/looks.h"
#include "tools/presets/preset_json.h"
#include "tools/presets/tool_files.h"
#include "tools/render/audio_reader.h"
#include "tools/render/cli_options.h"
#include "tools/render/ffmpeg_util.h"
#include "tools/render/frame_source.h"
#include "tools/render/loop_blender.h"
#include "tools/render/output_sinks.h"
#include "tools/render/output_transaction.h"
#include "tools/render/parameter_animator.h"
#include "tools/render/parameter_assignment.h"
#include "tools/render/parameter_plan.h"
#include "tools/render/plugin_renderer.h"
#include "tools/render/progress.h"
#include "tools/render/render_pipeline.h"
#include "tools/render/render_plan.h"
#include "tools/render/summary.h"

namespace kiv::render {
namespace {

// The size the plug-in is instantiated at when only its table is needed.
constexpr FrameSize kTableSize{64, 36};

int Report(const Failure& failure) {
  std::fprintf(stderr, "kiv-render: error: %s\n", failure.message.c_str());
  return static_cast<int>(failure.code);
}

void Warn(const RenderOptions& options, const std::string& text) {
  if (!options.quiet) std::fprintf(stderr, "kiv-render: warning: %s\n", text.c_str());
}

void OnSignal(int) { RequestPipelineStop(); }

std::string LibraryVersions() {
  auto version = [](const char* name, unsigned value) {
    return std::string(name) + " " + std::to_string(value >> 16) + "." +
           std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
  };
  return "with " + version("libavformat", avformat_version()) + ", " +
         version("libavcodec", avcodec_version()) + "\n";
}

int ListLooks() {
  for (const presets::Look& look : presets::BuiltInLooks()) {
    presets::Preset preset;
    std::string error;
    const std::string about =
        presets::LoadLook(look.name, &preset, &error) ? preset.description : error;
    std::printf("%-10s  %s\n", look.name.c_str(), about.c_str());
  }
  const std::vector<presets::Look>& looks = presets::BuiltInLooks();
  const std::filesystem::path origin = looks.empty() ? "" : looks.front().origin;
  if (origin.is_absolute()) {
    std::printf("\nThe looks are the files in %s.\n", origin.parent_path().c_str());
  } else {
    std::printf("\nThe looks are built in (no looks folder was found).\n");
  }
  std::printf(
      "Use one with --look NAME; --look NAME --save-preset FILE.json writes it out to edit.\n");
  return 0;
}

// The plug-in's table, printed the way the host sees it.
int ListParameters(const RenderOptions& options) {
  const FrameSize size = options.size.value_or(kTableSize);
  Failure failure;
  auto renderer = PluginRenderer::Create(
      {options.plugin, size.width, size.height, options.bpm, options.gpu}, &failure);
  if (!renderer) return Report(failure);
  // The parameters the command line and its presets move are marked with their keys.
  ParameterPlan plan;
  if (!PlanParameters(options, renderer->Parameters(), &plan, &failure)) return Report(failure);
  std::map<int, std::string> moving;
  for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
    moving[plan.tracks[i].position] = presets::FormatKeyList(plan.keys[i].keys);
  }
  std::fputs(FormatParameterTable(renderer->Parameters(), moving).c_str(), stdout);
  return 0;
}

// The parameter values of the render, resolved against the plug-in's table
// and sent to it; their warnings shown.
Failure SetParameters(const RenderOptions& options, PluginRenderer& renderer, ParameterPlan* plan) {
  Failure failure;
  if (!PlanParameters(options, renderer.Parameters(), plan, &failure)) return failure;
  for (const std::string& warning : plan->warnings) Warn(options, warning);
  for (std::size_t i = 0; i < plan->values.size(); ++i) {
    renderer.SetParameter(renderer.Parameters()[i].index, plan->values[i]);
  }
  return {};
}

// A saved preset is for the full render: --draft's changes stay out of it, and
// the line that names the preset says so.
std::string DraftNote(const RenderOptions& options) {
  return options.draft
             ? std::string("; without --draft's half size and Render_Scale ") + kDraftRenderScale
             : std::string();
}

Failure WritePreset(const RenderOptions& options, const presets::ParameterTable& table,
                    const ParameterPlan& plan, const std::string& path) {
  const std::string text = presets::FormatPreset(table, plan.saved, options.chosen, "", plan.keys);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) return Fail(ExitCode::kOutput, "cannot write '" + options.savePreset + "'");
  return {};
}

// --save-preset without anything to render: the values the command line and
// its presets give, written out.
int SavePresetOnly(const RenderOptions& options) {
  Failure failure = CheckOutputsCreatable(options);
  if (failure.Failed()) return Report(failure);
  auto renderer = PluginRenderer::Create(
      {options.plugin, kTableSize.width, kTableSize.height, options.bpm, options.gpu}, &failure);
  if (!renderer) return Report(failure);
  ParameterPlan plan;
  if (!PlanParameters(options, renderer->Parameters(), &plan, &failure)) return Report(failure);
  for (const std::string& warning : plan.warnings) Warn(options, warning);
  OutputTransaction transaction;
  failure =
      WritePreset(options, renderer->Parameters(), plan, transaction.Stage(options.savePreset));
  std::string error;
  if (!failure.Failed() && !transaction.Commit(&error)) failure = Fail(ExitCode::kOutput, error);
  if (failure.Failed()) return Report(failure);
  if (!options.quiet) {
    std::fprintf(stderr, "kiv-render: wrote the preset %s (%zu parameters%s)\n",
                 options.savePreset.c_str(), plan.saved.size(), DraftNote(options).c_str());
  }
  return 0;
}

// The input's audio for .mov, .mp4 and .webm outputs, unless --no-audio or there is
// none. Fails (exit code 3) when the input has audio that cannot be decoded.
Failure PlanAudio(const RenderOptions& options, const FrameSource& source, const RenderPlan& plan,
                  std::optional<AudioPlan>* audio) {
  bool wanted = false;
  for (const Output& output : options.outputs) {
    wanted = wanted || IsVideo(output.kind);
  }
  const std::string path = source.MediaPath();
  if (!wanted || options.noAudio || path.empty()) return {};
  std::string error;
  if (!AudioReader::Open(path, &error)) {
    return error.empty() ? Failure{} : Fail(ExitCode::kInput, error);
  }
  AudioPlan result;
  result.inputPath = path;
  const double frame = 1.0 / plan.rate.Value();
  result.inputStart = static_cast<double>(plan.FirstWritten()) * frame;
  if (plan.loopFrames > 0 && plan.frames) {
    result.crossFade = static_cast<double>(plan.loopFrames) * frame;
    result.loopSeconds = static_cast<double>(*plan.frames) * frame;
  }
  *audio = result;
  return {};
}

int Render(const RenderOptions& options) {
  // From the start, so that an interruption while the outputs are being set up
  // still ends in a clean stop (a shell starts background jobs with SIGINT
  // ignored until a handler is set).
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // A closed terminal: stop and clean up the same way.
  std::signal(SIGHUP, OnSignal);
  Failure failure = CheckOutputsCreatable(options);
  if (failure.Failed()) return Report(failure);
  const FrameSize demoSize = options.size.value_or(kDemoSize);
  auto source = OpenFrameSource(options.input, demoSize, &failure);
  if (!source) return Report(failure);
  for (const std::string& warning : source->Warnings()) Warn(options, warning);

  InputFacts facts;
  facts.width = source->Width();
  facts.height = source->Height();
  facts.rate = source->Rate();
  facts.endless = source->Endless();
  facts.framesFrom = [&source](std::int64_t first, FrameRate rate) {
    return source->FramesFrom(first, rate);
  };
  RenderPlan plan;
  if (!PlanRender(options, facts, &plan, &failure)) return Report(failure);
  // The demo subject is drawn at the render's size (a draft's is smaller).
  if (options.input.empty() &&
      (plan.size.width != demoSize.width || plan.size.height != demoSize.height)) {
    source = OpenFrameSource(options.input, plan.size, &failure);
  }
  std::string error;
  if (!source->SeekTo(plan.DecodeFrom(), &error)) return Report(Fail(ExitCode::kInput, error));
  for (const std::string& warning : PaddingWarnings(options, plan.size)) Warn(options, warning);

  OutputContext context;
  failure = PlanAudio(options, *source, plan, &context.audio);
  if (failure.Failed()) return Report(failure);
  context.numberOffset = source->NumberOf(0);

  // Every file is written under a temporary name and appears only when all
  // of them are complete.
  OutputTransaction transaction;
  OutputSinks outputs;
  failure = OpenOutputs(options, plan, context, transaction, &outputs);
  if (failure.Failed()) return Report(failure);

  auto renderer = PluginRenderer::Create(
      {options.plugin, plan.size.width, plan.size.height, options.bpm, options.gpu}, &failure);
  if (!renderer) return Report(failure);
  ParameterPlan parameters;
  failure = SetParameters(options, *renderer, &parameters);
  if (failure.Failed()) return Report(failure);
  if (!options.savePreset.empty()) {
    failure = WritePreset(options, renderer->Parameters(), parameters,
                          transaction.Stage(options.savePreset));
    if (failure.Failed()) return Report(failure);
    outputs.described.push_back(options.savePreset + " (preset" + DraftNote(options) + ")");
  }

  PipelineSettings settings;
  settings.warmupFrames = plan.warmupFrames;
  settings.firstIndex = plan.firstIndex;
  if (plan.frames) settings.frameLimit = plan.loopFrames + *plan.frames;
  settings.rate = plan.rate;
  settings.width = plan.size.width;
  settings.height = plan.size.height;
  // Hidden: the one-frame-at-a-time render the tests compare the usual one with.
  const char* serial = std::getenv("KIV_RENDER_SERIAL");
  settings.serial = serial != nullptr && std::string(serial) == "1";
  std::unique_ptr<LoopBlender> loop;
  if (plan.loopFrames > 0) {
    loop = std::make_unique<LoopBlender>(plan.loopFrames, *plan.frames);
    settings.filter = loop.get();
  }

  // Keyed parameters are sent before each frame in which they change.
  FrameStage* stage = renderer.get();
  std::unique_ptr<ParameterAnimator> animator;
  if (!parameters.tracks.empty()) {
    animator = std::make_unique<ParameterAnimator>(
        *renderer, parameters.tracks,
        [&renderer](std::uint32_t index, float value) { renderer->SetParameter(index, value); });
    stage = animator.get();
  }

  ProgressReporter progress(stderr, !options.quiet && ::isatty(STDERR_FILENO) != 0,
                            plan.FramesRendered());
  std::vector<FrameSink*> sinks;
  for (auto& sink : outputs.sinks) sinks.push_back(sink.get());
  std::int64_t written = 0, rendered = 0;
  failure = RunPipeline(
      *source, *stage, sinks, settings,
      [&](std::int64_t done) {
        rendered = done;
        progress.Update(done);
      },
      &written);
  outputs.sinks.clear();  // closes the files before they are renamed or removed
  if (!failure.Failed() && !transaction.Commit(&error)) failure = Fail(ExitCode::kOutput, error);
  if (failure.Failed()) {
    transaction.Abort();
    progress.Abandon();
    return Report(failure);
  }

  SummaryFacts summary;
  summary.written = written;
  summary.rendered = rendered;
  summary.warmup = plan.warmupFrames;
  summary.size = plan.size;
  summary.rate = plan.rate;
  summary.input = source->Describe();
  summary.outputs = outputs.described;
  summary.seconds = progress.ElapsedSeconds();
  summary.loopSeconds = options.loop.value_or(0.0);
  summary.draft = options.draft;
  summary.renderer = renderer->Renderer();
  if (!options.quiet) progress.Finish(FormatSummary(summary));
  const std::string shortRender = ShortRenderWarning(plan, written, options.start);
  if (!shortRender.empty()) Warn(options, shortRender);
  return 0;
}

int Main(int argc, char** argv) {
  RenderOptions options;
  const ParseResult parsed = ParseCommandLine(argc, argv, &options);
  if (parsed.status == ParseStatus::kExit || parsed.status == ParseStatus::kVersion) {
    std::fputs(parsed.text.c_str(), stdout);
    if (parsed.status == ParseStatus::kVersion) std::fputs(LibraryVersions().c_str(), stdout);
    return 0;
  }
  if (parsed.status == ParseStatus::kError) return Report(Fail(ExitCode::kUsage, parsed.text));
  for (const std::string& warning : parsed.warnings) Warn(options, warning);
  if (options.plugin.empty()) options.plugin = presets::DefaultPluginPath();
  if (options.listLooks) return ListLooks();

  // The plug-in's `time` follows the host time we send (frame index / rate),
  // not the wall clock, so the same command renders the same frames. It reads
  // the variable once, at its first frame.
  ::setenv("FX_DEMO_CLOCK", "1", 1);
  QuietFfmpegLog();
  if (options.listParams) return ListParameters(options);
  if (options.outputs.empty() && options.contactSheet.empty()) return SavePresetOnly(options);
  return Render(options);
}

}  // namespace
}  // namespace kiv::render

int main(int argc, char** argv) { return kiv::render::Main(argc, argv); }
