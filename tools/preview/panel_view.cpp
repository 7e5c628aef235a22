/*
 * Draws the preview's control panel each frame with immediate-mode ImGui. DrawPanel pins a fixed
 * window and calls one helper per section: status, transport, show, record, parameters, presets,
 * view, input and stage times. Parameter and transport edits go straight to PanelModel and
 * Transport. Everything else becomes a flag or value in the returned PanelRequests, which the
 * caller acts on after the frame. PanelState keeps text fields and choices between frames,
 * PanelFacts is only read, and DrawFatalPanel stands in for all of it when the preview could not
 * start.
 */
#include "tools/preview/panel_view.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "tools/presets/looks.h"
#include "tools/preview/parameter_widgets.h"
#include "tools/render/plugin_renderer.h"

namespace kiv::preview {
namespace {

// DrawPanel sets the position and size itself, so moving, resizing, collapsing and saved layout
// are all turned off.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings;
const ImVec4 kErrorColour(1.0f, 0.45f, 0.4f, 1.0f);
const ImVec4 kWarningColour(1.0f, 0.8f, 0.35f, 1.0f);
// Scrubbing an input without an end covers at least this much host time.
constexpr double kEndlessScrubSeconds = 60.0;

// A width or place in the panel, given in pixels at content scale 1: it grows
// with the font, so that the labels it makes room for still fit.
float Em(float pixels) { return pixels * ImGui::GetFontSize() / kPanelFontPixels; }

// Lines of messages the status area has room for; older ones scroll.
constexpr float kMessageLines = 4.0f;

// The offers about the preview's lightness, on a line of their own that is
// there whether or not a button shows, each button at a place of its own: a
// click never lands on a button that has just appeared under the pointer
// (taking "Lighter preview" brings "Full preview", far from it).
void DrawLightnessButtons(const PanelFacts& facts, PanelRequests* requests) {
  // The row's start is kept so every button is placed relative to it and the cursor can return
  // below it afterwards.
  const ImVec2 start = ImGui::GetCursorPos();
  if (facts.lighterOffered) {
    requests->makeLighter = ImGui::SmallButton("Lighter preview");
    ImGui::SameLine();
    requests->declineLighter = ImGui::SmallButton("Keep it");
  }
  if (facts.lighter) {
    const char* label = "Full preview";
    const float width = ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2.0f;
    // Right-aligned: the start's x plus the remaining width minus the label and frame padding, so
    // it stands at the far end from the offer's buttons.
    ImGui::SetCursorPos(ImVec2(start.x + ImGui::GetContentRegionAvail().x - width, start.y));
    requests->fullPreview = ImGui::SmallButton(label);
  }
  // Moves exactly one line down whatever was shown, so the row has the same height with zero, two
  // or three buttons; the empty Dummy submits an item there so the layout takes the move into
  // account.
  ImGui::SetCursorPos(ImVec2(start.x, start.y + ImGui::GetTextLineHeightWithSpacing()));
  ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

// The status area: a fixed height at the top, so that nothing below it moves
// under the mouse when a message comes or goes.
void DrawStatus(const PanelFacts& facts, Messages* messages, PanelRequests* requests) {
  const float line = ImGui::GetTextLineHeightWithSpacing();
  // Three fixed lines (input, sizes and rates, lightness row) plus kMessageLines, plus padding
  // above and below: with an 18-pixel line and 8-pixel padding, 18*7+16 = 142 pixels.
  const float height = line * (3.0f + kMessageLines) + ImGui::GetStyle().WindowPadding.y * 2.0f;
  ImGui::BeginChild("status", ImVec2(0.0f, height), true);
  // Long names and lines wrap at the panel's edge; the area scrolls if need be.
  ImGui::TextWrapped("%s", facts.input.c_str());
  // With no frames in the last second the rate is zero, so the millisecond figure, which divides
  // by it, is only printed for a positive rate.
  if (facts.pluginFps > 0.0) {
    ImGui::Text("%dx%d  plug-in %.1f fps (%.0f ms)", facts.width, facts.height, facts.pluginFps,
                1000.0 / facts.pluginFps);
  } else {
    ImGui::Text("%dx%d  plug-in idle", facts.width, facts.height);
  }
  ImGui::SameLine();
  ImGui::Text(" window %.0f fps", facts.windowFps);
  DrawLightnessButtons(facts, requests);
  for (const std::string& line : facts.statusLines) {
    ImGui::PushStyleColor(ImGuiCol_Text, kWarningColour);
    ImGui::TextWrapped("%s", line.c_str());
    ImGui::PopStyleColor();
  }
  const auto& shown = messages->Shown();
  // Counting down from the size gives the newest first and stops after index 0 without an unsigned
  // wrap.
  for (std::size_t i = shown.size(); i-- > 0;) {  // the newest first
    // Each row gets its own ID so the identical "x" buttons are told apart.
    ImGui::PushID(static_cast<int>(i));
    if (ImGui::SmallButton("x")) {
      messages->Dismiss(i);
      ImGui::PopID();
      // Dismiss has just changed the deque this loop walks, so the loop stops after popping its
      // ID; the remaining messages are drawn again next frame.
      break;
    }
    ImGui::SameLine();
    const Message& message = shown[i];
    const ImVec4 colour = message.severity == Severity::kError ? kErrorColour
                          : message.severity == Severity::kWarning
                              ? kWarningColour
                              : ImGui::GetStyleColorVec4(ImGuiCol_Text);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextWrapped("%s", message.text.c_str());
    ImGui::PopStyleColor();
    ImGui::PopID();
  }
  ImGui::EndChild();
}

void DrawTransport(Transport* transport, PanelState* state, const PanelFacts& facts,
                   PanelRequests* requests) {
  if (ImGui::Button(transport->Playing() ? "Pause" : "Play", ImVec2(Em(60), 0))) {
    transport->TogglePlay();
  }
  ImGui::SameLine();
  if (ImGui::ArrowButton("back", ImGuiDir_Left)) transport->Step(-1);
  ImGui::SameLine();
  if (ImGui::ArrowButton("forward", ImGuiDir_Right)) transport->Step(1);
  ImGui::SameLine();
  ImGui::Text("%.3f s  frame %lld", transport->Seconds(),
              static_cast<long long>(transport->FrameIndex()));

  // Scrub over one pass of the input; an endless one over the last minute or so.
  double end = facts.inputSeconds.value_or(
      std::max(kEndlessScrubSeconds, std::ceil(transport->Seconds() / 10.0) * 10.0 + 10.0));
  // With an end, the slider shows the place within the current pass (25 s into a 10 s clip shows 5
  // s); without one, the raw time against an end of at least 60 s that stays 10 to 20 s ahead, so
  // 73 s gives ceil(7.3)*10+10 = 90.
  float position =
      static_cast<float>(facts.inputSeconds ? std::fmod(transport->Seconds(), *facts.inputSeconds)
                                            : transport->Seconds());
  if (ImGui::SliderFloat("Time", &position, 0.0f, static_cast<float>(end), "%.2f s")) {
    // A looping input: scrub within the pass being played.
    const double pass =
        facts.inputSeconds
            ? std::floor(transport->Seconds() / *facts.inputSeconds) * *facts.inputSeconds
            : 0.0;
    // The pass start counts the whole passes already played: at 25 s of a 10 s clip, floor(2.5)*10
    // = 20, so dragging to 3 s scrubs to 23 s; an endless input scrubs to the slider's value.
    transport->Scrub(pass + position);
  }

  // The combo's index maps 0 to real time and 1 to frame by frame, both ways.
  int mode = transport->Mode() == ClockMode::kRealTime ? 0 : 1;
  const char* modes[] = {"Real time", "Frame by frame"};
  if (ImGui::Combo("Clock", &mode, modes, 2)) {
    transport->SetMode(mode == 0 ? ClockMode::kRealTime : ClockMode::kFrameByFrame);
  }
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip(
        "Real time: host time follows the wall clock, as in a VJ host.\n"
        "Frame by frame: every frame is drawn at index / rate, as kiv-render draws it.");
  }
  ImGui::SetNextItemWidth(Em(90));
  // Only Enter commits; text that fails to parse is replaced by the transport's current rate, so
  // the field never keeps bad text.
  if (ImGui::InputText("fps", &state->fpsText, ImGuiInputTextFlags_EnterReturnsTrue)) {
    presets::FrameRate rate;
    if (presets::ParseFrameRate(state->fpsText, &rate)) {
      requests->rate = rate;
    } else {
      state->fpsText = presets::FormatFrameRate(transport->Rate());
    }
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(Em(120));
  float bpm = static_cast<float>(state->bpm);
  // AlwaysClamp keeps typed and dragged BPM between 1 and kMaxBpm; the caller applies it through
  // bpmChanged.
  if (ImGui::DragFloat("BPM", &bpm, 0.5f, 1.0f, static_cast<float>(presets::kMaxBpm), "%.1f",
                       ImGuiSliderFlags_AlwaysClamp)) {
    state->bpm = bpm;
    requests->bpmChanged = true;
  }
  ImGui::SameLine();
  ImGui::TextDisabled("bar %.2f", render::BarPhase(transport->Seconds(), state->bpm));
}

void DrawLookMenu(PanelState* state, PanelModel* model, PanelRequests* requests) {
  const auto& looks = presets::BuiltInLooks();
  if (!looks.empty()) {
    // Shows the look loaded last, or what was loaded instead of one.
    const bool aLook = state->look >= 0 && state->look < static_cast<int>(looks.size());
    const std::string shown =
        aLook ? looks[static_cast<std::size_t>(state->look)].name : state->loadedInstead;
    ImGui::SetNextItemWidth(Em(160));
    if (ImGui::BeginCombo("Look", shown.c_str())) {
      for (std::size_t i = 0; i < looks.size(); ++i) {
        if (ImGui::Selectable(looks[i].name.c_str(), static_cast<int>(i) == state->look)) {
          // Picking a look, even the current one, only asks; loading it happens outside the panel.
          requests->loadLook = static_cast<int>(i);
        }
      }
      ImGui::EndCombo();
    }
    ImGui::SameLine();
  }
  // Acts at once: each reset that changes a value queues it for the plug-in.
  if (ImGui::Button("Reset all")) model->ResetAll();
}

void DrawPresets(PanelState* state, PanelRequests* requests) {
  ImGui::InputText("Preset", &state->presetPath);
  // Each button reports only the frame it was clicked in, since the requests start fresh every
  // frame.
  requests->loadPreset = ImGui::Button("Load preset");
  ImGui::SameLine();
  requests->savePreset = ImGui::Button("Save preset");
  ImGui::SameLine();
  requests->copyRenderCommand = ImGui::Button("Copy render command");
  ImGui::Checkbox("Save the frame size too", &state->saveSize);
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("Off: the preset fits clips of any size, as the input's own size is used.");
  }
  ImGui::InputText("Description", &state->description);
}

void DrawRecord(PanelState* state, const PanelFacts& facts, PanelRequests* requests) {
  // While a recording runs, path, format and length can't be edited; the button below stays live
  // so it can stop it.
  ImGui::BeginDisabled(facts.recording);
  ImGui::InputText("Record to", &state->recordPath);
  // The format is the file's: picking one changes the extension.
  static constexpr const char* kFormats[] = {".mp4", ".mov", ".gif"};
  const std::filesystem::path path(state->recordPath);
  std::string extension = path.extension().string();
  ImGui::SetNextItemWidth(Em(90));
  if (ImGui::BeginCombo("Format", extension.c_str())) {
    for (const char* format : kFormats) {
      if (ImGui::Selectable(format, extension == format)) {
        // Choosing a format rewrites the path's extension, so the combo always shows what the path
        // says; a path without one gets it appended.
        state->recordPath = std::filesystem::path(path).replace_extension(format).string();
      }
    }
    ImGui::EndCombo();
  }
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip(".mp4 H.264 over the background, .mov ProRes 4444 with alpha, .gif");
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(Em(120));
  ImGui::DragFloat("Length", &state->recordSeconds, 0.1f, 0.1f, 600.0f, "%.1f s",
                   ImGuiSliderFlags_AlwaysClamp);
  ImGui::EndDisabled();
  requests->record = ImGui::Button(facts.recording ? "Stop recording (R)" : "Record (R)");
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip(
        "kiv-render renders the current settings in the background; the preview "
        "stays live.");
  }
}

void DrawView(PanelState* state, PanelRequests* requests) {
  int checker = state->background.checkerboard ? 0 : 1;
  // Both radio buttons share one int: 0 is the checkerboard, 1 the plain colour.
  if (ImGui::RadioButton("Checkerboard", &checker, 0)) requests->backgroundChanged = true;
  ImGui::SameLine();
  if (ImGui::RadioButton("Colour", &checker, 1)) requests->backgroundChanged = true;
  state->background.checkerboard = checker == 0;
  ImGui::SameLine();
  float colour[3] = {state->background.colour.r / 255.0f, state->background.colour.g / 255.0f,
                     state->background.colour.b / 255.0f};
  if (ImGui::ColorEdit3("##background", colour, ImGuiColorEditFlags_NoInputs)) {
    auto byte = [](float v) {
      // Each channel is clamped to 0..1 and rounded to a byte: 0.5 gives lround(127.5) = 128.
      return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    state->background.colour = {byte(colour[0]), byte(colour[1]), byte(colour[2])};
    // Editing the colour also selects the plain colour background.
    state->background.checkerboard = false;
    requests->backgroundChanged = true;
  }
  ImGui::Checkbox("Input beside the effect", &state->sideBySide);
  ImGui::SameLine();
  requests->fullscreen = ImGui::Button("Fullscreen (F)");
}

void DrawInput(PanelState* state, PanelRequests* requests) {
  ImGui::InputText("File", &state->inputPath);
  requests->openInput = ImGui::Button("Open");
  ImGui::SameLine();
  requests->openDemo = ImGui::Button("Demo subject");
  ImGui::SameLine();
  requests->openWebcam = ImGui::Button("Webcam");
  ImGui::TextDisabled("Or drop a clip, a picture or a preset on the window.");
}

void DrawStageTimes(const PanelFacts& facts) {
  // Three cases: timing not enabled, enabled but nothing reported yet, or a table of stages.
  if (!facts.stageTimesOn) {
    ImGui::TextDisabled("Start with --pass-times (or FX_PASS_TIMES set) to see them.");
    return;
  }
  if (!facts.stageTimes || facts.stageTimes->stages.empty()) {
    ImGui::TextDisabled("No stage times yet: the plug-in prints them every 30 frames.");
    return;
  }
  // The total is summed first so each bar can show its stage's share: 2 ms of 8 ms fills a
  // quarter.
  double total = 0.0;
  for (const auto& stage : facts.stageTimes->stages) total += stage.second;
  for (const auto& [name, ms] : facts.stageTimes->stages) {
    ImGui::Text("%-7s %8.3f ms", name.c_str(), ms);
    ImGui::SameLine(Em(170));
    // A zero total would divide by zero, so the bars then stay empty.
    ImGui::ProgressBar(total > 0.0 ? static_cast<float>(ms / total) : 0.0f, ImVec2(-1, 0), "");
  }
  ImGui::Text("%-7s %8.3f ms", "all", total);
}

}  // namespace

PanelRequests DrawPanel(float x, float width, float height, PanelModel* model, Transport* transport,
                        PanelState* state, Messages* messages, const PanelFacts& facts) {
  PanelRequests requests;
  ImGui::SetNextWindowPos(ImVec2(x, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("Kiv Sorvaneth", nullptr, kPanelFlags);
  // A negative item width leaves that much room on the right for labels, scaled with the font by
  // Em.
  ImGui::PushItemWidth(-Em(110));
  DrawStatus(facts, messages, &requests);
  DrawTransport(transport, state, facts, &requests);
  // What a show reaches for first, then every parameter, then the rest.
  if (ImGui::CollapsingHeader("Show", ImGuiTreeNodeFlags_DefaultOpen)) {
    DrawLookMenu(state, model, &requests);
    DrawShowParameters(*model);
  }
  if (ImGui::CollapsingHeader("Record", ImGuiTreeNodeFlags_DefaultOpen)) {
    DrawRecord(state, facts, &requests);
  }
  if (ImGui::CollapsingHeader("Parameters", ImGuiTreeNodeFlags_DefaultOpen)) {
    DrawParameterWidgets(*model);
  }
  if (ImGui::CollapsingHeader("Presets", ImGuiTreeNodeFlags_DefaultOpen)) {
    DrawPresets(state, &requests);
  }
  if (ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) DrawView(state, &requests);
  if (ImGui::CollapsingHeader("Input")) DrawInput(state, &requests);
  // Opens by default only when timing was turned on.
  if (ImGui::CollapsingHeader("Stage times",
                              facts.stageTimesOn ? ImGuiTreeNodeFlags_DefaultOpen : 0)) {
    DrawStageTimes(facts);
  }
  ImGui::PopItemWidth();
  ImGui::End();
  return requests;
}

// Covers the whole window from the origin with the given size and offers only Quit.
PanelRequests DrawFatalPanel(float width, float height, const std::string& reason) {
  PanelRequests requests;
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("kiv-preview cannot start", nullptr, kPanelFlags);
  ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
  ImGui::TextWrapped("%s", reason.c_str());
  ImGui::PopStyleColor();
  ImGui::Spacing();
  requests.quit = ImGui::Button("Quit", ImVec2(Em(120), 0));
  ImGui::End();
  return requests;
}

}  // namespace kiv::preview
