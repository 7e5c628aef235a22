#pragma once
// The panel on the right of the window: what plays and how fast, the
// transport and clock, the parameters, looks and presets, the view and the
// stage times. Edits to the parameters and the transport happen here at once;
// whatever needs the rest of the preview (files, the clipboard, the input)
// comes back as a request.
#include <optional>
#include <string>
#include <vector>

#include "tools/presets/render_values.h"
#include "tools/preview/compositor.h"
#include "tools/preview/messages.h"
#include "tools/preview/panel_model.h"
#include "tools/preview/stage_times.h"
#include "tools/preview/transport.h"

namespace kiv::preview {

// The panel's font size at content scale 1; the panel's own sizes are given
// at this size and grow with the font.
inline constexpr float kPanelFontPixels = 15.0f;

// What the panel shows but does not change.
struct PanelFacts {
  std::string input;  // "the demo subject", "clip.mov (h264)"
  int width = 0;      // the plug-in's frame
  int height = 0;
  double pluginFps = 0.0;  // frames the plug-in drew in the last second
  double windowFps = 0.0;
  std::optional<double> inputSeconds;  // one pass of the input, when it ends
  bool stageTimesOn = false;           // FX_PASS_TIMES was set for the plug-in
  std::optional<StageTimes> stageTimes;
  std::string renderCommand;  // the last one copied
  // Lasting states shown in the status area: a lighter preview, a recording.
  std::vector<std::string> statusLines;
  bool lighterOffered = false;  // the plug-in is too slow: offer a lighter preview
  bool lighter = false;         // the preview is lighter than chosen
  bool recording = false;       // kiv-render is recording in the background
  std::string fatal;            // set: the preview could not start; the panel says why
};

// The panel's own fields and choices.
struct PanelState {
  double bpm = 120.0;
  Background background;
  bool sideBySide = false;
  std::string fpsText = "30";
  std::string presetPath;  // where Save preset writes
  bool saveSize = false;   // the saved preset carries the frame size
  std::string description;
  std::string inputPath;
  int look = -1;  // the built-in look loaded last; -1: none, or a preset since
  std::string loadedInstead = "(none)";  // shown in the look menu when no look is loaded
  std::string recordPath;                // where Record writes; its extension is the format
  float recordSeconds = 4.0f;
};

struct PanelRequests {
  bool savePreset = false;
  bool loadPreset = false;
  int loadLook = -1;  // a built-in look picked: its position
  bool copyRenderCommand = false;
  bool openInput = false;
  bool openDemo = false;
  bool openWebcam = false;
  bool fullscreen = false;
  bool quit = false;
  std::optional<presets::FrameRate> rate;  // a new frame rate was typed
  bool bpmChanged = false;
  bool backgroundChanged = false;
  bool makeLighter = false;  // the offer taken
  bool declineLighter = false;
  bool fullPreview = false;  // back to the size and scale chosen
  bool record = false;       // start a recording, or stop the one running
};

// Draws the panel as a fixed window at x .. x + width of a window `height` tall.
PanelRequests DrawPanel(float x, float width, float height, PanelModel* model, Transport* transport,
                        PanelState* state, Messages* messages, const PanelFacts& facts);

// The panel of a preview that could not start: the reason and a Quit button.
PanelRequests DrawFatalPanel(float width, float height, const std::string& reason);

}  // namespace kiv::preview
