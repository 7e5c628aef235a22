/*
 * Turns what the window and panel ask for into actions on the preview: keys, dropped files and
 * each frame's panel requests become transport moves, input changes, preset loads and saves, a
 * copied command line, and a recording run by kiv-render. A loaded preset becomes a full value
 * vector, with defaults for anything it leaves out, plus resolved key tracks. These go into the
 * panel model, and the preset's render settings are merged into chosen_. Recording saves the
 * current state as a preset for kiv-render to read; WatchRecording polls that job each frame and
 * reports how it ended.
 */
#include <cstdio>
#include <filesystem>

#include "tools/presets/looks.h"
#include "tools/presets/preset_json.h"
#include "tools/presets/render_merge.h"
#include "tools/preview/layout.h"
#include "tools/preview/preset_file.h"
#include "tools/preview/preview_app.h"
#include "tools/preview/preview_paths.h"
#include "tools/preview/render_command.h"
#include "tools/render/png_io.h"

// What the keys, dropped files and the panel's buttons ask of the preview.
namespace kiv::preview {

void PreviewApp::HandleKeys() {
  // TakeKeys drains the queued keys, and each one is handled in the order it arrived.
  for (Key key : window_->TakeKeys()) {
    switch (key) {
      case Key::kPlayPause:
        transport_->TogglePlay();
        break;
      case Key::kStepBack:
        transport_->Step(-1);
        break;
      case Key::kStepForward:
        transport_->Step(1);
        break;
      case Key::kFullscreen:
        window_->ToggleFullscreen();
        // Fullscreen is for the picture alone; Tab brings the panel back.
        panelShown_ = !window_->Fullscreen();
        break;
      case Key::kTogglePanel:
        panelShown_ = !panelShown_;
        break;
      case Key::kRecord:
        ToggleRecording();
        break;
      case Key::kQuit:
        window_->RequestClose();
        break;
    }
  }
}

void PreviewApp::HandleDrops() {
  for (const std::string& path : window_->TakeDroppedPaths()) {
    // Paths that pass IsPresetPath are loaded as presets; anything else is tried as an input. The
    // input path field changes only if OpenInput succeeds, so a failed drop leaves it naming what
    // still plays.
    if (IsPresetPath(path)) {
      LoadPresetFile(path);
    } else if (OpenInput(path)) {
      panel_.inputPath = path;
    }
  }
}

void PreviewApp::HandleRequests(const PanelRequests& requests) {
  if (requests.rate) {
    transport_->SetRate(*requests.rate);
    // Stored in chosen_ as well, so saved presets, recordings and the copied command carry the new
    // rate.
    chosen_.fps = *requests.rate;
    panel_.fpsText = presets::FormatFrameRate(*requests.rate);
  }
  if (requests.bpmChanged) {
    chosen_.bpm = panel_.bpm;
    transport_->Redraw();
  }
  // While the checkerboard is on, the picked colour is not recorded in chosen_.
  if (requests.backgroundChanged && !panel_.background.checkerboard) {
    chosen_.background = panel_.background.colour;
  }
  if (requests.loadPreset) LoadPresetFile(panel_.presetPath);
  if (requests.loadLook >= 0) {
    const auto& looks = presets::BuiltInLooks();
    // An index past the list of built-in looks is ignored.
    if (requests.loadLook < static_cast<int>(looks.size()))
      LoadLook(looks[static_cast<std::size_t>(requests.loadLook)].name);
  }
  if (requests.savePreset) SavePreset();
  if (requests.copyRenderCommand) CopyRenderCommand();
  if (requests.openInput) OpenInput(panel_.inputPath);
  // An empty input opens the demo; the path field is cleared only if that succeeded.
  if (requests.openDemo && OpenInput("")) panel_.inputPath.clear();
  if (requests.openWebcam) OpenInput(kDefaultWebcam);
  if (requests.fullscreen) {
    window_->ToggleFullscreen();
    panelShown_ = !window_->Fullscreen();
  }
  // Lighter yields an optional next step; when it is empty, nothing changes.
  if (requests.makeLighter && Lighter(lightness_)) SetLightness(*Lighter(lightness_));
  if (requests.declineLighter) {
    lighterOffered_ = false;
    lighterDeclined_ = true;
  }
  if (requests.fullPreview) SetLightness(Lightness::kFull);
  if (requests.record) ToggleRecording();
  if (requests.quit) window_->RequestClose();
}

bool PreviewApp::OpenInput(const std::string& input, bool fromStart) {
  render::Failure failure;
  // The new feed is opened before the current one is replaced, so on failure feed_ still plays and
  // the message can name it.
  auto feed = InputFeed::Open(input, DemoSize(), &failure);
  if (!feed) {
    messages_.Error(failure.message + "; still playing " + feed_->Describe());
    return false;
  }
  const presets::FrameSize size = RenderSize(*feed);
  // A picture of another size gets a window fitted to it, as the first one did,
  // when it comes; a lighter preview's half size is shown in the full one's window.
  const presets::FrameSize full = FullSize(*feed);
  // Any earlier pending fit is dropped. A new one is set only when the full size differs from the
  // size the window was fitted to, and TakeFrame applies it once a frame of the drawn size
  // arrives.
  pendingFit_.reset();
  if (full.width != fittedTo_.width || full.height != fittedTo_.height) {
    pendingFit_ = PendingFit{full, size};
  }
  // Queued ahead of the first frame of the new input; the render thread says
  // if the plug-in refuses the size.
  if (size.width != render_->Width() || size.height != render_->Height()) {
    render_->Resize(size.width, size.height);
  }
  for (const std::string& warning : feed->Warnings()) messages_.Warning(warning);
  feed_ = std::move(feed);
  // Clearing this lets errors the old input already showed be reported again for the new one.
  inputErrorsShown_.clear();
  feed_->Start(size.width, size.height);
  // The feed's own rate is used only when no fps has been chosen.
  if (!chosen_.fps && feed_->Rate()) {
    transport_->SetRate(*feed_->Rate());
    panel_.fpsText = presets::FormatFrameRate(*feed_->Rate());
  }
  // A new input starts from its beginning.
  if (fromStart) {
    transport_->Scrub(0.0);
    messages_.Note("playing " + feed_->Describe());
  }
  SetTitle();
  return true;
}

void PreviewApp::LoadPresetFile(const std::string& path) {
  presets::Preset preset;
  std::string error;
  if (!presets::ReadPresetFile(path, &preset, &error)) {
    messages_.Error(error);
    return;
  }
  // Saving goes back to the file loaded, unless it is one of the built-in looks.
  if (LookPositionOf(preset.origin) < 0) panel_.presetPath = path;
  ApplyPreset(preset);
}

void PreviewApp::LoadLook(const std::string& name) {
  presets::Preset preset;
  std::string error;
  if (!presets::LoadLook(name, &preset, &error)) {
    messages_.Error(error);
    return;
  }
  ApplyPreset(preset);
}

void PreviewApp::ApplyPreset(const presets::Preset& preset) {
  std::vector<presets::ResolvedParameter> values;
  std::vector<std::string> warnings;
  std::string error;
  if (!presets::ResolvePreset(preset, model_->Table(), &values, &warnings, &error)) {
    messages_.Error(error);
    return;
  }
  for (const std::string& warning : warnings) messages_.Warning(warning);
  // A preset is a whole look: what it leaves out is at its default.
  std::vector<float> all;
  for (const host::ParameterInfo& info : model_->Table()) all.push_back(info.defaultValue);
  for (const presets::ResolvedParameter& value : values) {
    for (std::size_t i = 0; i < model_->Table().size(); ++i) {
      if (model_->Table()[i].index == value.index) all[i] = value.value;
    }
  }
  std::vector<presets::Track> tracks;
  // If any key list fails to resolve, the preset is abandoned before the model or the render
  // settings are touched.
  for (const presets::ParameterKeys& keys : preset.keys) {
    presets::Track track;
    // Keys resolve against the bpm chosen so far, falling back to 120; this preset's own render
    // settings are merged only afterwards, below.
    if (!presets::ResolveKeys(keys, model_->Table(), chosen_.bpm.value_or(120.0), &track, &error)) {
      messages_.Error(error);
      return;
    }
    tracks.push_back(std::move(track));
  }
  ShowKeys(tracks, preset.keys, &all);
  model_->SetAll(all);
  ShowLoaded(preset.origin);
  if (!preset.description.empty()) panel_.description = preset.description;
  ApplyRenderSettings(preset.render);
  messages_.Note("loaded " + preset.origin);
}

void PreviewApp::ShowKeys(const std::vector<presets::Track>& tracks,
                          const std::vector<presets::ParameterKeys>& keys,
                          std::vector<float>* values) {
  // Cleared first, so keys from an earlier preset do not linger on parameters this one leaves
  // unkeyed.
  model_->ClearKeys();
  for (std::size_t i = 0; i < tracks.size() && i < keys.size(); ++i) {
    // A track's position indexes the table. Its value at time 0 replaces the static value, so the
    // panel starts where the keys start.
    const auto position = static_cast<std::size_t>(tracks[i].position);
    model_->SetKeys(position, presets::FormatKeyList(keys[i].keys));
    (*values)[position] = presets::ValueAt(tracks[i], 0.0);
  }
}

// Rebuilt from the panel's key text for each parameter; a parameter whose text is empty or does
// not parse is left out.
std::vector<presets::ParameterKeys> PreviewApp::KeysShown() const {
  std::vector<presets::ParameterKeys> keys;
  for (std::size_t i = 0; i < model_->Table().size(); ++i) {
    presets::ParameterKeys parameter;
    parameter.name = model_->Table()[i].name;
    std::string ignored;  // the panel holds only keys it read itself
    if (!model_->Keys(i).empty() &&
        presets::ParseKeyList(model_->Keys(i), &parameter.keys, &ignored))
      keys.push_back(std::move(parameter));
  }
  return keys;
}

void PreviewApp::ApplyRenderSettings(const presets::RenderSettings& settings) {
  // After the merge into chosen_, only the fields these settings carry are pushed on to the panel
  // and the transport.
  presets::MergeRenderSettings(settings, &chosen_);
  if (settings.bpm) {
    panel_.bpm = *settings.bpm;
    transport_->Redraw();
  }
  if (settings.fps) {
    transport_->SetRate(*settings.fps);
    panel_.fpsText = presets::FormatFrameRate(*settings.fps);
  }
  if (settings.background) panel_.background.colour = *settings.background;
  // A size the render already has does not reopen the input; otherwise OpenInput derives the
  // render size from the newly merged chosen_.size.
  if (settings.size &&
      (settings.size->width != render_->Width() || settings.size->height != render_->Height())) {
    // The input is prepared at the plug-in's size: open it again at the new one.
    const std::string input = feed_->Input();
    OpenInput(input);
  }
}

void PreviewApp::ShowLoaded(const std::string& origin) {
  panel_.look = LookPositionOf(origin);
  // For a file, the panel shows only its name: "presets/warm.json" shows as "warm.json".
  if (panel_.look < 0) panel_.loadedInstead = std::filesystem::path(origin).filename().string();
}

void PreviewApp::SavePreset() {
  std::string error;
  // The looks folder is the tools' own (the project's looks/, or the installed
  // one): a tuned look is saved as the user's.
  if (LookPositionOf(panel_.presetPath) >= 0) {
    messages_.Error("'" + panel_.presetPath + "' is a built-in look: save under another name (" +
                    DefaultPresetPath() + ", say)");
    return;
  }
  // Only the default path gets its folder created; any other path must already have one.
  if (panel_.presetPath == DefaultPresetPath()) {
    std::error_code code;
    std::filesystem::create_directories(ConfigFolder(), code);
  }
  // Saving a copy leaves chosen_.size in place for the preview when the size is not saved.
  presets::RenderSettings saved = chosen_;
  // The frame size suits this window and input; a preset fits any clip without it.
  if (!panel_.saveSize) saved.size.reset();
  if (!SavePresetFile(panel_.presetPath, model_->Table(), model_->Values(), saved,
                      panel_.description, &error, KeysShown())) {
    messages_.Error(error);
    return;
  }
  messages_.Note("saved the preset " + panel_.presetPath + " (kiv-render --preset " +
                 panel_.presetPath + " reads it)");
}

void PreviewApp::CopyRenderCommand() {
  RenderCommandFacts facts;
  facts.program = RenderProgramPath();
  facts.plugin = pluginNamed_;
  facts.input = feed_->Input();
  facts.inputIsWebcam = feed_->Live();
  facts_.renderCommand =
      RenderCommandLine(facts, model_->Table(), model_->Values(), chosen_, KeysShown());
  window_->SetClipboard(facts_.renderCommand);
  std::printf("%s\n", facts_.renderCommand.c_str());
  std::fflush(stdout);
  messages_.Note("copied: " + facts_.renderCommand);
  if (feed_->Live()) {
    messages_.Warning("kiv-render cannot record a webcam: the command renders the demo subject");
  }
}

void PreviewApp::ToggleRecording() {
  // A second toggle stops the running job but keeps it. WatchRecording then reports the exit and
  // uses recordStopAsked_ to tell a stop the user asked for from any other interruption.
  if (record_) {
    record_->Stop();
    recordStopAsked_ = true;
    return;
  }
  // The panel's values and the render settings chosen, through the preset
  // writer kiv-render reads back: whatever a preset carries reaches the take.
  // The lighter preview's size and scale are the preview's alone.
  std::error_code code;
  std::filesystem::create_directories(ConfigFolder(), code);
  // The same file is overwritten each time a recording starts.
  const std::string presetPath = (ConfigFolder() / "recording.json").string();
  std::string error;
  if (!SavePresetFile(presetPath, model_->Table(), model_->Values(), chosen_, panel_.description,
                      &error, KeysShown())) {
    messages_.Error("cannot record: " + error);
    return;
  }
  if (feed_->Live()) {
    messages_.Warning("kiv-render cannot record a webcam: the recording renders the demo subject");
  }
  const std::vector<std::string> arguments =
      RecordArguments(RenderProgramPath(), feed_->Live() ? "" : feed_->Input(), pluginNamed_,
                      presetPath, panel_.recordSeconds, panel_.recordPath);
  auto job = std::make_unique<RecordJob>();
  if (!job->Start(arguments, &error)) {
    messages_.Error("cannot record: " + error);
    return;
  }
  record_ = std::move(job);
  recordStopAsked_ = false;
  // The output path is captured now, so editing the panel field during the take does not change
  // the messages about it.
  recordOutput_ = panel_.recordPath;
  std::string command;
  // The arguments are joined with spaces for the note only; the job received them as a list.
  for (const std::string& argument : arguments) command += (command.empty() ? "" : " ") + argument;
  messages_.Note("recording: " + command);
}

void PreviewApp::WatchRecording() {
  if (!record_) return;
  const std::optional<int> code = record_->ExitCode();
  // No exit code yet means the job is still running; it is checked again on the next frame.
  if (!code) return;
  const std::string last = record_->LastLine();
  if (*code == 0) {
    messages_.Note("recorded " + recordOutput_ + (last.empty() ? "" : " (" + last + ")"));
  } else if (*code == 130 && recordStopAsked_) {
    messages_.Note("recording of " + recordOutput_ + " stopped; nothing written");
  } else if (*code == 130) {
    messages_.Warning("recording of " + recordOutput_ + " stopped; nothing written");
  } else {
    // kiv-render's own words say why (a bad value, an output it cannot write).
    std::string why;
    for (const std::string& line : record_->Lines()) why += (why.empty() ? "" : "; ") + line;
    messages_.Error("recording " + recordOutput_ + " failed (kiv-render exit " +
                    std::to_string(*code) + ")" + (why.empty() ? "" : ": " + why));
  }
  // Reset after any exit, so the next toggle starts a new job.
  record_.reset();
}

bool PreviewApp::WriteScreenshot() {
  if (screenshotWritten_) return true;
  // The flag is set before writing, so the screenshot is attempted at most once even if the write
  // fails.
  screenshotWritten_ = true;
  const render::Image image = window_->ReadPixels();
  std::string error;
  if (!render::WritePng(options_.screenshot, image, false, &error)) {
    std::fprintf(stderr, "kiv-preview: error: cannot write the screenshot: %s\n", error.c_str());
    return false;
  }
  // The coordinates come from the same layout the compositor draws with.
  const PictureLayout layout = Layout();
  // Where the pictures are, so that scripts can find them in the screenshot.
  std::printf("kiv-preview: wrote %s (%dx%d); the plug-in's picture is at %d,%d %dx%d",
              options_.screenshot.c_str(), image.width, image.height, layout.output.x,
              layout.output.y, layout.output.width, layout.output.height);
  if (panel_.sideBySide) {
    std::printf("; its input at %d,%d %dx%d", layout.input.x, layout.input.y, layout.input.width,
                layout.input.height);
  }
  std::printf("\n");
  std::fflush(stdout);
  return true;
}

}  // namespace kiv::preview
