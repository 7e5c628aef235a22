#include "tools/preview/preview_app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tools/preview/layout.h"
#include "tools/preview/preview_paths.h"
#include "tools/render/ffmpeg_util.h"
#include "tools/render/parameter_plan.h"
#include "tools/render/render_plan.h"

namespace kiv::preview {
namespace {

// While nothing plays, the window sleeps this long at most between looks at its events.
constexpr double kIdleWaitSeconds = 0.1;
// Window frames drawn after the last plug-in frame before a screenshot, so the
// panel has laid itself out with the final numbers.
constexpr int kSettleFrames = 2;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PreviewApp::PreviewApp(PreviewOptions options) : options_(std::move(options)) {
  chosen_ = options_.chosen;
}

PreviewApp::~PreviewApp() {
  // The input's thread first; then the GL owners while the window's context lives.
  feed_.reset();
  plugin_.reset();
  compositor_.reset();
  window_.reset();
  tap_.reset();
}

presets::FrameSize PreviewApp::DemoSize() const { return chosen_.size.value_or(render::kDemoSize); }

presets::FrameSize PreviewApp::RenderSize(const InputFeed& feed) const {
  if (chosen_.size) return *chosen_.size;
  return {feed.Width(), feed.Height()};
}

int PreviewApp::Run() {
  const render::Failure failure = Start();
  if (failure.Failed()) return StopWith(failure);
  Loop();
  return exitCode_;
}

int PreviewApp::StopWith(const render::Failure& failure) {
  std::fprintf(stderr, "kiv-preview: error: %s\n", failure.message.c_str());
  // With a window to show it in, the reason stays until the user closes it,
  // unless the run was meant to end by itself.
  if (window_ && !options_.frames) {
    fatal_ = failure.message;
    window_->SetTitle("kiv-preview: cannot start");
    while (!window_->ShouldClose()) {
      window_->PollEvents(kIdleWaitSeconds);
      for (Key key : window_->TakeKeys()) {
        if (key == Key::kQuit) window_->RequestClose();
      }
      window_->BeginFrame();
      const PanelRequests requests = DrawFatalPanel(static_cast<float>(window_->Width()),
                                                    static_cast<float>(window_->Height()), fatal_);
      if (requests.quit) window_->RequestClose();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glClearColor(0.11f, 0.11f, 0.12f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      window_->EndFrame();
      window_->Swap();
    }
  }
  return static_cast<int>(failure.code);
}

render::Failure PreviewApp::Start() {
  // The plug-in's time follows the host time we send, as in kiv-render: pausing
  // holds the picture still, and a frame-by-frame run repeats bit for bit. The
  // plug-in reads the variable once, at its first frame.
  ::setenv("FX_DEMO_CLOCK", "1", 1);
  if (options_.passTimes) ::setenv("FX_PASS_TIMES", "1", 1);
  // The pass timer is switched on when the plug-in loads, so the tap goes first.
  stageTimesOn_ = std::getenv("FX_PASS_TIMES") != nullptr;
  if (stageTimesOn_) {
    std::string error;
    tap_ = StageTimesTap::Start(&error);
    if (!tap_) messages_.Warning(error);
  }
  render::QuietFfmpegLog();

  render::Failure inputFailure;
  feed_ = InputFeed::Open(options_.input, DemoSize(), &inputFailure);
  const presets::FrameSize size = feed_ ? RenderSize(*feed_) : DemoSize();

  const WindowSize windowSize =
      WindowSizeFor(size.width, size.height, options_.sideBySide, kPanelWidth);
  std::string error;
  window_ = PreviewWindow::Open(windowSize.width, windowSize.height, "kiv-preview", &error);
  if (!window_) return render::Fail(render::ExitCode::kPlugin, error);
  compositor_ = Compositor::Create(&error);
  if (!compositor_) return render::Fail(render::ExitCode::kRenderFailed, error);
  if (!feed_) return inputFailure;

  if (options_.plugin.empty()) options_.plugin = DefaultPluginPath();
  render::Failure failure;
  plugin_ = PluginHost::Create(options_.plugin, size.width, size.height, &failure);
  if (!plugin_) return failure;
  model_ = std::make_unique<PanelModel>(plugin_->Parameters());

  // The values kiv-render would send for the same presets and --set.
  render::RenderOptions asRendered;
  asRendered.presets = options_.presets;
  asRendered.assignments = options_.assignments;
  render::ParameterPlan plan;
  if (!render::PlanParameters(asRendered, plugin_->Parameters(), &plan, &failure)) return failure;
  for (const std::string& warning : plan.warnings) messages_.Warning(warning);
  ShowKeys(plan.tracks, plan.keys, &plan.values);
  model_->SetAll(plan.values);
  for (const std::string& warning : feed_->Warnings()) messages_.Warning(warning);

  const presets::FrameRate rate =
      chosen_.fps.value_or(feed_->Rate().value_or(presets::FrameRate{30, 1}));
  transport_ = std::make_unique<Transport>(options_.clock.value_or(ClockMode::kRealTime), rate,
                                           chosen_.start.value_or(0.0), !options_.paused);
  panel_.bpm = chosen_.bpm.value_or(120.0);
  panel_.fpsText = presets::FormatFrameRate(rate);
  panel_.sideBySide = options_.sideBySide;
  panel_.background.checkerboard = options_.checkerboard;
  panel_.background.colour = chosen_.background.value_or(presets::Colour{0, 0, 0});
  panel_.inputPath = feed_->Live() ? "" : options_.input;
  for (std::size_t i = 0; i < options_.presets.size(); ++i) {
    const std::string& origin = options_.presets[i].origin;
    if (IsPresetPath(origin)) panel_.presetPath = origin;
  }
  facts_.stageTimesOn = stageTimesOn_ && tap_ != nullptr;
  feed_->Start(size.width, size.height);
  SetTitle();
  return {};
}

void PreviewApp::SetTitle() {
  window_->SetTitle("kiv-preview: " + feed_->Describe() + " on " + window_->Renderer());
}

bool PreviewApp::Ended() const { return options_.frames && framesDrawn_ >= *options_.frames; }

void PreviewApp::Loop() {
  while (!window_->ShouldClose()) {
    const bool busy = transport_->Playing() || model_->HasChanges() || options_.frames;
    window_->PollEvents(busy ? 0.0 : kIdleWaitSeconds);
    HandleKeys();
    HandleDrops();
    const double now = SteadySeconds();

    // Values moved since the last frame reach the plug-in before it draws.
    if (model_->SendChanges(*plugin_)) transport_->Redraw();
    if (!Ended()) {
      if (const auto seconds = transport_->Tick(now)) DrawPluginFrame(*seconds);
    }
    for (const std::string& error : feed_->TakeErrors()) messages_.Error(error);
    UpdateFacts(now);

    const PictureLayout layout =
        LayOutPictures(window_->FramebufferWidth(), window_->FramebufferHeight(), kPanelWidth,
                       plugin_->Width(), plugin_->Height(), panel_.sideBySide);
    compositor_->Draw(layout, window_->FramebufferWidth(), window_->FramebufferHeight(),
                      plugin_->OutputTexture(), panel_.sideBySide ? plugin_->InputTexture() : 0,
                      panel_.background);
    window_->BeginFrame();
    const PanelRequests requests =
        DrawPanel(static_cast<float>(window_->Width() - kPanelWidth),
                  static_cast<float>(kPanelWidth), static_cast<float>(window_->Height()),
                  model_.get(), transport_.get(), &panel_, &messages_, facts_);
    window_->EndFrame();
    HandleRequests(requests);
    windowRate_.Add(now);

    if (Ended() && ++windowFramesSinceEnd_ > kSettleFrames) {
      if (!options_.screenshot.empty() && !WriteScreenshot()) exitCode_ = 5;
      window_->RequestClose();
    }
    window_->Swap();
  }
}

void PreviewApp::DrawPluginFrame(double seconds) {
  const presets::FrameRate rate = transport_->Rate();
  feed_->Want(seconds, rate);
  // Frame by frame every frame shows its own input picture, as in a render;
  // in real time the newest one ready will do.
  std::shared_ptr<const render::Image> picture =
      transport_->Mode() == ClockMode::kFrameByFrame ? feed_->WaitForWanted() : feed_->Newest();
  if (!picture) picture = feed_->WaitForWanted();
  if (!picture) return;
  std::string error;
  if (!plugin_->Draw(picture, seconds, panel_.bpm, &error)) {
    // Once per kind of failure: a failing plug-in would fail every frame.
    if (error != lastDrawError_) messages_.Error(error);
    lastDrawError_ = error;
    if (options_.frames) exitCode_ = static_cast<int>(render::ExitCode::kRenderFailed);
  } else {
    lastDrawError_.clear();
  }
  ++framesDrawn_;
  pluginRate_.Add(SteadySeconds());
}

void PreviewApp::UpdateFacts(double now) {
  facts_.input = feed_->Describe();
  facts_.width = plugin_->Width();
  facts_.height = plugin_->Height();
  facts_.pluginFps = pluginRate_.PerSecond(now);
  facts_.windowFps = windowRate_.PerSecond(now);
  facts_.inputSeconds = feed_->Endless() ? std::nullopt : feed_->LengthSeconds();
  if (tap_ && tap_->LinesRead() > 0) facts_.stageTimes = tap_->Latest();
}

}  // namespace kiv::preview
