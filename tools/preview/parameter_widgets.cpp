#include "tools/preview/parameter_widgets.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/presets/parameter_values.h"

namespace kiv::preview {
namespace {

void DrawSlider(PanelModel& model, std::size_t position, const ParameterWidget& widget) {
  if (widget.wholeSteps) {
    int count = static_cast<int>(std::lround(model.Value(position)));
    if (ImGui::SliderInt(widget.label.c_str(), &count, static_cast<int>(std::ceil(widget.minimum)),
                         static_cast<int>(std::floor(widget.maximum)))) {
      model.Drag(position, static_cast<float>(count));
      model.SetKeys(position, "");
    }
    return;
  }
  float value = model.Value(position);
  // Values outside the range (from a preset or --set) stay as they are until
  // the slider is moved; the slider then shows its nearest end.
  if (ImGui::SliderFloat(widget.label.c_str(), &value, widget.minimum, widget.maximum, "%.3f")) {
    model.Drag(position, value);
    model.SetKeys(position, "");  // a value set by hand holds, as --set does over keys
  }
}

void DrawCombo(PanelModel& model, std::size_t position, const ParameterWidget& widget) {
  const int chosen = model.OptionIndex(position);
  char other[48];
  std::snprintf(other, sizeof other, "(value %g)", static_cast<double>(model.Value(position)));
  const char* shown = chosen >= 0 ? widget.labels[static_cast<std::size_t>(chosen)].c_str() : other;
  if (!ImGui::BeginCombo(widget.label.c_str(), shown)) return;
  for (std::size_t option = 0; option < widget.labels.size(); ++option) {
    const bool selected = static_cast<int>(option) == chosen;
    if (ImGui::Selectable(widget.labels[option].c_str(), selected)) {
      model.Choose(position, option);
      model.SetKeys(position, "");
    }
    if (selected) ImGui::SetItemDefaultFocus();
  }
  ImGui::EndCombo();
}

// A parameter a preset moves by keys: a mark beside it, the keys in its tooltip.
void DrawKeysMark(const PanelModel& model, std::size_t position) {
  const std::string& keys = model.Keys(position);
  if (keys.empty()) return;
  ImGui::SameLine();
  ImGui::TextColored(
      ImVec4(kKeysMarkColour[0], kKeysMarkColour[1], kKeysMarkColour[2], kKeysMarkColour[3]),
      "~ keys");
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip(
        "Animated by the preset's keys: %s\nkiv-render plays them; here the value "
        "at 0 s is shown, and moving it here drops the keys.",
        keys.c_str());
  }
}

void DrawParameterRow(PanelModel& model, std::size_t position) {
  const ParameterWidget& widget = model.Widgets()[position];
  ImGui::PushID(static_cast<int>(position));
  ImGui::BeginDisabled(model.IsDefault(position));
  if (ImGui::SmallButton("R")) {
    model.Reset(position);
    model.SetKeys(position, "");
  }
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("Reset %s to %g", widget.label.c_str(),
                      static_cast<double>(widget.defaultValue));
  }
  ImGui::SameLine();
  switch (widget.kind) {
    case WidgetKind::kSlider:
      DrawSlider(model, position, widget);
      break;
    case WidgetKind::kCombo:
      DrawCombo(model, position, widget);
      break;
    case WidgetKind::kUnsupported:
      ImGui::TextDisabled("%s: type %u, not shown", widget.label.c_str(), widget.type);
      break;
  }
  if (!widget.note.empty() && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s (%s)\n%s", widget.label.c_str(), widget.name.c_str(),
                      widget.note.c_str());
  }
  // Marks that belong to one parameter go here, after its control.
  DrawKeysMark(model, position);
  ImGui::PopID();
}

}  // namespace

void DrawShowParameters(PanelModel& model) {
  // Their rows again, under ids of their own: the same controls as in the groups.
  ImGui::PushID("show");
  for (const char* name : kShowParameters) {
    const int position = presets::FindParameter(model.Table(), name);
    if (position >= 0) DrawParameterRow(model, static_cast<std::size_t>(position));
  }
  ImGui::PopID();
}

void DrawParameterWidgets(PanelModel& model) {
  for (const ParameterGroup& group : model.Groups()) {
    // A heading, not a tree node: the rows keep their ids whatever the grouping.
    ImGui::Spacing();
    ImGui::TextDisabled("%s", group.name.c_str());
    ImGui::Separator();
    for (std::size_t position : group.positions) DrawParameterRow(model, position);
  }
}

}  // namespace kiv::preview
