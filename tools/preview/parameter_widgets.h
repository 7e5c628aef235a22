#pragma once
// The parameter section of the panel: a slider or a combo per widget of the
// panel model, each with a reset button and its note as a tooltip.
#include "tools/preview/panel_model.h"

namespace kiv::preview {

// Draws into the current Dear ImGui window; moves go straight to the model.
void DrawParameterWidgets(PanelModel& model);

}  // namespace kiv::preview
