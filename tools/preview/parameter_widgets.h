#pragma once
// The parameter section of the panel: a slider or a combo per widget of the
// panel model, each with a reset button and its note as a tooltip.
#include "tools/preview/panel_model.h"

namespace kiv::preview {

// Draws into the current Dear ImGui window; moves go straight to the model.
// A parameter with keys gets a mark beside it, in kKeysMarkColour (RGBA).
void DrawParameterWidgets(PanelModel& model);

// The parameters moved most during a show, drawn at the top of the panel too.
inline constexpr const char* kShowParameters[] = {"Mix", "Show"};
void DrawShowParameters(PanelModel& model);

inline constexpr float kKeysMarkColour[4] = {0.45f, 0.8f, 1.0f, 1.0f};

}  // namespace kiv::preview
