#pragma once
// kiv-preview as a whole: the window, the plug-in drawing on its render thread,
// the input feeding it and the panel steering it. The window's loop runs at the
// display's pace whatever the plug-in's: it queues what the user does to the
// render thread and shows the newest frame the thread has finished.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tools/ffglhost/gl_resources.h"
#include "tools/presets/preset.h"
#include "tools/preview/compositor.h"
#include "tools/preview/frame_rate_meter.h"
#include "tools/preview/input_feed.h"
#include "tools/preview/layout.h"
#include "tools/preview/lighter_preview.h"
#include "tools/preview/messages.h"
#include "tools/preview/panel_model.h"
#include "tools/preview/panel_view.h"
#include "tools/preview/preview_options.h"
#include "tools/preview/preview_window.h"
#include "tools/preview/record_job.h"
#include "tools/preview/render_thread.h"
#include "tools/preview/stage_times.h"
#include "tools/preview/transport.h"
#include "tools/render/failure.h"

namespace kiv::preview {

class PreviewApp {
 public:
  explicit PreviewApp(PreviewOptions options);
  ~PreviewApp();

  // Runs until the window closes (or --frames are drawn); the exit code.
  int Run();

 private:
  // Opens the input, the window, the plug-in and the panel; a failure stops
  // the preview with its exit code.
  render::Failure Start();
  int StopWith(const render::Failure& failure);
  void Loop();
  void HandleKeys();
  void HandleDrops();
  void HandleRequests(const PanelRequests& requests);
  void RequestFrame(double seconds);
  void TakeFrame(double now);
  GLuint ShownInputTexture();
  void PrintSummary(double now) const;
  void UpdateFacts(double now);
  void SetTitle();
  bool Ended() const;
  // The panel's width in screen coordinates, and in the framebuffer's pixels;
  // 0 while it is hidden.
  int PanelWidth() const;
  int PanelPixels() const;
  PictureLayout Layout() const;
  // The window that shows a `size` picture 1:1 beside the panel, within the
  // monitor's work area: at start, and again when an input or preset brings a
  // picture of another size.
  void FitWindow(presets::FrameSize size);
  // The status says the scale the picture is shown at, unless it is 1:1.
  void ShowScale(double scale);

  // `fromStart`: a new input plays from its beginning; else the clock stays.
  bool OpenInput(const std::string& input, bool fromStart = true);
  void WatchPace(double now);
  void SetLightness(Lightness lightness);
  // Whether `lightness` draws less than the preview does now: half of a 1 x 1
  // picture is the same picture, and a plug-in without Render_Scale 50% has
  // no scale to halve.
  bool LighterHelps(Lightness lightness) const;
  void SendRenderScale();
  std::string LightnessLine() const;
  void LoadPresetFile(const std::string& path);
  void LoadLook(const std::string& name);
  void ApplyPreset(const presets::Preset& preset);
  void ApplyRenderSettings(const presets::RenderSettings& settings);
  // Marks the parameters that keys move and puts each at its value at 0 s in
  // `values` (by table position); the preview itself holds values still.
  // The keys the panel marks, for saving and for the render command.
  std::vector<presets::ParameterKeys> KeysShown() const;
  void ShowKeys(const std::vector<presets::Track>& tracks,
                const std::vector<presets::ParameterKeys>& keys, std::vector<float>* values);
  void ShowLoaded(const std::string& origin);
  void SavePreset();
  void CopyRenderCommand();
  void ToggleRecording();
  void WatchRecording();
  bool WriteScreenshot();

  // The plug-in's frame for `feed`: --size or a preset's, else the input's;
  // RenderSize halves it while the preview is lighter.
  presets::FrameSize FullSize(const InputFeed& feed) const;
  presets::FrameSize RenderSize(const InputFeed& feed) const;
  presets::FrameSize DemoSize() const;

  PreviewOptions options_;
  // Render settings the user chose (command line, presets, panel), handed on
  // by "Save preset" and "Copy render command".
  presets::RenderSettings chosen_;
  // --plugin, for kiv-render to draw the same; empty: the bundled one, kiv-render's own.
  std::string pluginNamed_;
  Messages messages_;
  std::unique_ptr<StageTimesTap> tap_;
  bool stageTimesOn_ = false;
  // GL owners after the window, so that they go first, while its context lives.
  std::unique_ptr<PreviewWindow> window_;
  std::unique_ptr<Compositor> compositor_;
  std::unique_ptr<host::InputTexture> shownInput_;  // the shown frame's input, for the side view
  std::unique_ptr<RenderThread> render_;
  std::unique_ptr<PanelModel> model_;
  // Shared with the frame requests queued to the render thread.
  std::shared_ptr<InputFeed> feed_;
  std::unique_ptr<Transport> transport_;
  PanelState panel_;
  bool panelShown_ = true;  // fullscreen hides it; Tab shows or hides it
  long shownPercent_ = 100;
  presets::FrameSize fittedTo_;  // the picture size the window was last fitted to
  // A new input's size waits for its first frame: until then the window shows
  // the old picture, which fits the old size.
  struct PendingFit {
    presets::FrameSize full, drawn;
  };
  std::optional<PendingFit> pendingFit_;
  PanelFacts facts_;
  Lightness lightness_ = Lightness::kFull;
  SlowPreviewWatch slowWatch_;
  bool lighterOffered_ = false;
  bool lighterDeclined_ = false;  // "Keep it": not offered again
  FrameRateMeter pluginRate_;
  FrameRateMeter windowRate_;
  std::string fatal_;                  // the preview could not start: shown until the window closes
  std::unique_ptr<RecordJob> record_;  // kiv-render in the background
  std::string recordOutput_;
  bool recordStopAsked_ = false;  // the user stopped the recording: no warning for it
  // Input errors already shown for the input playing: a broken clip says so
  // once, not at every pass.
  std::set<std::string> inputErrorsShown_;
  std::optional<ShownFrame> shown_;
  std::shared_ptr<const render::Image> shownInputPicture_;
  std::int64_t windowFrames_ = 0;
  double startSeconds_ = 0.0;
  int windowFramesSinceEnd_ = 0;
  bool screenshotWritten_ = false;
  int exitCode_ = 0;
};

}  // namespace kiv::preview
