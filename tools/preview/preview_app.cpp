#include "tools/preview/preview_app.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tools/preview/layout.h"
#include "tools/preview/preview_log.h"
#include "tools/preview/preview_paths.h"
#include "tools/preview/render_command.h"
#include "tools/render/parameter_plan.h"
#include "tools/render/render_plan.h"

namespace kiv::preview {
namespace {

// While nothing plays, the window sleeps this long at most between looks at its events.
constexpr double kIdleWaitSeconds = 0.1;
// While something moves, the window draws at most this often. Without a vertical
// sync to wait for (Xvfb, some drivers) it would otherwise take a whole core
// from the plug-in's render thread.
constexpr double kWindowFrameSeconds = 1.0 / 60.0;
// Window frames drawn after the last plug-in frame before a screenshot, so the
// panel has laid itself out with the final numbers.
constexpr int kSettleFrames = 2;

// kiv-render's error for an unknown name points at its --list-params; the
// preview lists the names itself.
render::Failure NamePreviewParameters(render::Failure failure,
                                      const presets::ParameterTable& table) {
  const std::string pointer = " (--list-params shows them all)";
  const std::size_t at = failure.message.find(pointer);
  if (at == std::string::npos) return failure;
  std::string names;
  for (const host::ParameterInfo& info : table) names += (names.empty() ? "" : ", ") + info.name;
  failure.message.replace(
      at, pointer.size(),
      "; the preview's parameters are: " + names + " (the panel's tooltips say what each does)");
  return failure;
}

// A line of the preview's own that is no panel message: on the stream and in the log.
void Say(std::FILE* stream, const std::string& line) {
  std::fprintf(stream, "%s\n", line.c_str());
  std::fflush(stream);
  LogLine(line);
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

PreviewApp::PreviewApp(PreviewOptions options) : options_(std::move(options)) {
  chosen_ = options_.chosen;
}

PreviewApp::~PreviewApp() {
  // The render thread first (it finishes the frame under way and tears the
  // plug-in down in its own context), then the input's thread, then the
  // window's GL owners while its context lives.
  // A recording still running is interrupted: kiv-render leaves no partial file.
  record_.reset();
  shown_.reset();
  render_.reset();
  feed_.reset();
  shownInput_.reset();
  compositor_.reset();
  window_.reset();
  tap_.reset();
  StopLog();
}

presets::FrameSize PreviewApp::DemoSize() const { return chosen_.size.value_or(render::kDemoSize); }

presets::FrameSize PreviewApp::FullSize(const InputFeed& feed) const {
  return chosen_.size.value_or(presets::FrameSize{feed.Width(), feed.Height()});
}

presets::FrameSize PreviewApp::RenderSize(const InputFeed& feed) const {
  presets::FrameSize size = FullSize(feed);
  if (lightness_ != Lightness::kFull) size = {(size.width + 1) / 2, (size.height + 1) / 2};
  return size;
}

int PreviewApp::Run() {
  const render::Failure failure = Start();
  if (failure.Failed()) return StopWith(failure);
  Loop();
  return exitCode_;
}

int PreviewApp::StopWith(const render::Failure& failure) {
  Say(stderr, "kiv-preview: error: " + failure.message);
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
  // FFmpeg's own lines go to the log, not to the terminal at every pass of a clip.
  std::string logError;
  if (!StartLog(&logError)) messages_.Warning(logError);

  render::Failure inputFailure;
  feed_ = InputFeed::Open(options_.input, DemoSize(), &inputFailure);
  const presets::FrameSize size = feed_ ? RenderSize(*feed_) : DemoSize();

  panel_.sideBySide = options_.sideBySide;
  const WindowSize windowSize =
      WindowSizeFor(size.width, size.height, panel_.sideBySide, kPanelWidth);
  std::string error;
  window_ = PreviewWindow::Open(windowSize.width, windowSize.height, "kiv-preview", &error);
  if (!window_) return render::Fail(render::ExitCode::kPlugin, error);
  fittedTo_ = size;
  // The panel's width depends on the monitor's content scale, known once the window is open.
  if (window_->ContentScale() != 1.0f) FitWindow(size);
  compositor_ = Compositor::Create(&error);
  if (!compositor_) return render::Fail(render::ExitCode::kRenderFailed, error);
  if (!feed_) return inputFailure;

  if (options_.plugin.empty()) {
    options_.plugin = DefaultPluginPath();
  } else {
    // Handed on to kiv-render, which may run in another folder than the one it was named in.
    std::error_code code;
    pluginNamed_ = std::filesystem::absolute(options_.plugin, code).string();
  }
  std::unique_ptr<RenderContext> renderContext = window_->CreateRenderContext(&error);
  if (!renderContext) return render::Fail(render::ExitCode::kPlugin, error);
  render::Failure failure;
  render_ = RenderThread::Start(std::move(renderContext), options_.plugin, size.width, size.height,
                                &failure);
  if (!render_) return failure;
  model_ = std::make_unique<PanelModel>(render_->Parameters());

  // The values kiv-render would send for the same presets and --set.
  render::RenderOptions asRendered;
  asRendered.presets = options_.presets;
  asRendered.assignments = options_.assignments;
  render::ParameterPlan plan;
  if (!render::PlanParameters(asRendered, render_->Parameters(), &plan, &failure)) {
    return NamePreviewParameters(failure, render_->Parameters());
  }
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
  panel_.background.checkerboard = options_.checkerboard;
  panel_.background.colour = chosen_.background.value_or(presets::Colour{0, 0, 0});
  panel_.inputPath = feed_->Live() ? "" : options_.input;
  panel_.presetPath = DefaultPresetPath();
  panel_.recordPath = !options_.recordTo.empty()
                          ? options_.recordTo
                          : DefaultRenderOutput(feed_->Live() ? "" : options_.input, feed_->Live());
  panel_.recordSeconds = static_cast<float>(options_.recordSeconds);
  for (const presets::Preset& preset : options_.presets) {
    ShowLoaded(preset.origin);
    if (LookPositionOf(preset.origin) < 0 && IsPresetPath(preset.origin)) {
      panel_.presetPath = preset.origin;
    }
  }
  facts_.stageTimesOn = stageTimesOn_ && tap_ != nullptr;
  feed_->Start(size.width, size.height);
  SetTitle();
  startSeconds_ = SteadySeconds();
  return {};
}

void PreviewApp::SetTitle() {
  window_->SetTitle("kiv-preview: " + feed_->Describe() + " on " + window_->Renderer());
}

void PreviewApp::FitWindow(presets::FrameSize size) {
  fittedTo_ = size;
  const WindowSize wanted = WindowSizeFor(size.width, size.height, panel_.sideBySide, PanelWidth(),
                                          window_->ContentScale());
  window_->Resize(wanted.width, wanted.height);
}

void PreviewApp::ShowScale(double scale) {
  const long percent = std::lround(scale * 100.0);
  const bool scaled = scale > 0.0 && std::abs(scale - 1.0) > 1e-9;
  const std::string line = "shown at " + std::to_string(percent) + "% to fit the window";
  if (scaled) facts_.statusLines.push_back(line);
  // Said on the terminal too, once per change, as scripts read the terminal.
  if (scaled && percent != shownPercent_) {
    std::printf("kiv-preview: the picture is %s\n", line.c_str());
    std::fflush(stdout);
  }
  shownPercent_ = scaled ? percent : 100;
}

int PreviewApp::PanelWidth() const {
  return panelShown_ ? static_cast<int>(std::lround(kPanelWidth * window_->ContentScale())) : 0;
}

int PreviewApp::PanelPixels() const {
  const int width = std::max(window_->Width(), 1);
  return static_cast<int>(
      std::lround(static_cast<double>(PanelWidth()) * window_->FramebufferWidth() / width));
}

PictureLayout PreviewApp::Layout() const {
  return LayOutPictures(window_->FramebufferWidth(), window_->FramebufferHeight(), PanelPixels(),
                        shown_ ? shown_->width : render_->Width(),
                        shown_ ? shown_->height : render_->Height(), panel_.sideBySide);
}

bool PreviewApp::Ended() const {
  return options_.frames && render_->DrawsDone() >= *options_.frames;
}

void PreviewApp::Loop() {
  double lastFrame = SteadySeconds();
  while (!window_->ShouldClose()) {
    // A finished frame still on the GPU is looked for again soon.
    const bool frameDue = render_->Frames().FramesFinished() != (shown_ ? shown_->serial : 0);
    const bool busy = transport_->Playing() || model_->HasChanges() || options_.frames ||
                      render_->Drawing() || frameDue;
    const double untilNext = lastFrame + kWindowFrameSeconds - SteadySeconds();
    window_->PollEvents(busy ? std::max(untilNext, 0.0) : kIdleWaitSeconds);
    HandleKeys();
    // Quit leaves at once: one more window frame could wait for the plug-in's
    // GL work in the driver.
    if (window_->ShouldClose()) break;
    HandleDrops();
    const double now = SteadySeconds();
    lastFrame = now;

    // Values moved since the last frame are queued ahead of the next one.
    if (model_->SendChanges(*render_)) {
      // A Render_Scale moved in the panel does not undo a lighter preview's.
      if (lightness_ == Lightness::kHalfScale) SendRenderScale();
      transport_->Redraw();
    }
    TakeFrame(now);
    // One frame at a time: in real time the clock moves on meanwhile, so the
    // frames the plug-in cannot keep up with are skipped; frame by frame every
    // frame is the next one.
    if (!Ended() && !render_->Drawing()) {
      if (const auto seconds = transport_->Tick(now)) RequestFrame(*seconds);
    }
    for (const std::string& error : render_->TakeErrors()) messages_.Error(error);
    if (options_.frames && render_->DrawFailed()) {
      exitCode_ = static_cast<int>(render::ExitCode::kRenderFailed);
    }
    for (const std::string& error : feed_->TakeErrors()) {
      if (inputErrorsShown_.insert(error).second) messages_.Error(error);
    }
    WatchPace(now);
    WatchRecording();
    UpdateFacts(now);

    const PictureLayout layout = Layout();
    ShowScale(layout.scale);
    compositor_->Draw(layout, window_->FramebufferWidth(), window_->FramebufferHeight(),
                      shown_ ? shown_->texture : 0, panel_.sideBySide ? ShownInputTexture() : 0,
                      panel_.background);
    window_->BeginFrame();
    PanelRequests requests;
    if (panelShown_) {
      requests = DrawPanel(static_cast<float>(window_->Width() - PanelWidth()),
                           static_cast<float>(PanelWidth()), static_cast<float>(window_->Height()),
                           model_.get(), transport_.get(), &panel_, &messages_, facts_);
    }
    window_->EndFrame();
    HandleRequests(requests);
    windowRate_.Add(now);
    ++windowFrames_;

    // The last frame may still be on the GPU after the plug-in has drawn it:
    // the end waits until the window shows it.
    const bool showingLast = shown_ && shown_->serial == render_->Frames().FramesFinished();
    if (Ended() && (showingLast || render_->DrawFailed()) &&
        ++windowFramesSinceEnd_ > kSettleFrames) {
      if (!options_.screenshot.empty() && !WriteScreenshot()) exitCode_ = 5;
      window_->RequestClose();
    }
    window_->Swap();
  }
  // The plug-in may still be drawing a frame, and tearing it down takes time
  // at large sizes: the window goes first, so quitting looks instant.
  window_->Hide();
  PrintSummary(SteadySeconds());
}

void PreviewApp::WatchPace(double now) {
  const bool realTime =
      transport_->Playing() && transport_->Mode() == ClockMode::kRealTime && !options_.frames;
  if (!slowWatch_.Update(now, pluginRate_.PerSecond(now), realTime)) return;
  if (!Lighter(lightness_) || !LighterHelps(*Lighter(lightness_))) return;
  if (options_.lighten) {
    SetLightness(*Lighter(lightness_));
  } else if (!lighterOffered_ && !lighterDeclined_) {
    lighterOffered_ = true;
    messages_.Note("the plug-in draws under 10 frames a second: a lighter preview would keep up");
  }
}

void PreviewApp::SetLightness(Lightness lightness) {
  const bool sizeChanges = (lightness == Lightness::kFull) != (lightness_ == Lightness::kFull);
  lightness_ = lightness;
  lighterOffered_ = false;
  slowWatch_.Reset();
  // The input is prepared at the plug-in's size: open it again at the new one,
  // where the clock stands.
  if (sizeChanges) OpenInput(feed_->Input(), false);
  SendRenderScale();
  transport_->Redraw();
  messages_.Note(lightness_ == Lightness::kFull ? "full preview again" : LightnessLine());
}

bool PreviewApp::LighterHelps(Lightness lightness) const {
  if (lightness == Lightness::kFull) return false;
  if (lightness == Lightness::kHalfSize) {
    const presets::FrameSize full =
        chosen_.size.value_or(presets::FrameSize{feed_->Width(), feed_->Height()});
    return full.width > 1 || full.height > 1;
  }
  const int position = presets::FindParameter(model_->Table(), "Render_Scale");
  if (position < 0) return false;
  const host::ParameterInfo& info = model_->Table()[static_cast<std::size_t>(position)];
  return std::find(info.labels.begin(), info.labels.end(), "50%") != info.labels.end();
}

void PreviewApp::SendRenderScale() {
  // Straight to the plug-in, past the panel: its value stays what the user set,
  // and so do a saved preset and the copied command.
  const int position = presets::FindParameter(model_->Table(), "Render_Scale");
  if (position < 0) return;
  const auto at = static_cast<std::size_t>(position);
  const host::ParameterInfo& info = model_->Table()[at];
  float value = model_->Value(at);
  if (lightness_ == Lightness::kHalfScale) {
    for (std::size_t option = 0; option < info.labels.size(); ++option) {
      if (info.labels[option] == "50%") value = static_cast<float>(option);
    }
  }
  render_->SendParameter(info.index, value);
}

std::string PreviewApp::LightnessLine() const {
  std::string line = "lighter preview: half size (" + std::to_string(render_->Width()) + "x" +
                     std::to_string(render_->Height()) + ")";
  if (lightness_ == Lightness::kHalfScale) line += ", Render Scale 50%";
  return line + "; saved presets and the copied command keep the full settings";
}

void PreviewApp::RequestFrame(double seconds) {
  DrawRequest request;
  request.seconds = seconds;
  request.bpm = panel_.bpm;
  request.feed = feed_;
  request.rate = transport_->Rate();
  request.exactPicture = transport_->Mode() == ClockMode::kFrameByFrame;
  render_->Draw(std::move(request));
}

void PreviewApp::TakeFrame(double now) {
  std::optional<ShownFrame> frame = render_->Frames().TakeNewest();
  if (!frame) return;
  shown_ = std::move(frame);
  pluginRate_.Add(now);
  if (pendingFit_ && shown_->width == pendingFit_->drawn.width &&
      shown_->height == pendingFit_->drawn.height) {
    FitWindow(pendingFit_->full);
    pendingFit_.reset();
  }
}

GLuint PreviewApp::ShownInputTexture() {
  if (!shown_ || !shown_->picture) return 0;
  const render::Image& picture = *shown_->picture;
  if (shown_->picture != shownInputPicture_) {
    if (!shownInput_ || shownInput_->Width() != picture.width ||
        shownInput_->Height() != picture.height) {
      shownInput_ = std::make_unique<host::InputTexture>(picture.width, picture.height);
    }
    shownInput_->Upload(picture.pixels.data());
    shownInputPicture_ = shown_->picture;
  }
  return shownInput_->Handle();
}

void PreviewApp::PrintSummary(double now) const {
  // One line on how the run went, as kiv-render ends with one: how fast the
  // window and the plug-in went, and where the clock stood.
  const double seconds = std::max(now - startSeconds_, 1e-9);
  char line[256];
  std::snprintf(line, sizeof line,
                "kiv-preview: %lld window frames in %.1f s (%.1f fps), %lld plug-in frames "
                "(%.2f fps); stopped at frame %lld (%.3f s)",
                static_cast<long long>(windowFrames_), seconds, windowFrames_ / seconds,
                static_cast<long long>(render_->DrawsDone()), render_->DrawsDone() / seconds,
                static_cast<long long>(transport_->FrameIndex()), transport_->Seconds());
  Say(stderr, line);
}

void PreviewApp::UpdateFacts(double now) {
  facts_.input = feed_->Describe();
  facts_.lighterOffered = lighterOffered_;
  facts_.lighter = lightness_ != Lightness::kFull;
  facts_.statusLines.clear();
  if (facts_.lighter) facts_.statusLines.push_back(LightnessLine());
  facts_.recording = record_ != nullptr;
  if (record_) {
    const std::string line = record_->LastLine();
    facts_.statusLines.push_back("recording " + recordOutput_ + ": " +
                                 (line.empty() ? "starting" : line));
  }
  facts_.width = render_->Width();
  facts_.height = render_->Height();
  facts_.pluginFps = pluginRate_.PerSecond(now);
  facts_.windowFps = windowRate_.PerSecond(now);
  facts_.inputSeconds = feed_->Endless() ? std::nullopt : feed_->LengthSeconds();
  if (tap_ && tap_->LinesRead() > 0) facts_.stageTimes = tap_->Latest();
}

}  // namespace kiv::preview
