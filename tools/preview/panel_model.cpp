/*
 * Builds one widget per table entry, then tracks the user's values beside a per-position queued
 * flag. Set, Drag, Choose, Reset and SetAll all pass through Set, which queues a position only
 * when its value actually changes. SendChanges later drains the flags into a ParameterSink, and
 * QueueAll marks every editable position again for a new instance. Keys are display text per
 * position, kept apart from the values.
 */
#include "tools/preview/panel_model.h"

#include <cmath>

#include "host/ffgl_records.h"
#include "tools/presets/parameter_notes.h"

namespace kiv::preview {

std::vector<ParameterWidget> WidgetsFor(const presets::ParameterTable& table) {
  std::vector<ParameterWidget> widgets;
  for (const host::ParameterInfo& info : table) {
    ParameterWidget widget;
    widget.index = info.index;
    widget.name = info.name;
    widget.label = presets::DisplayNameOf(info);
    widget.note = presets::ParameterNote(info.name);
    widget.type = info.type;
    widget.defaultValue = info.defaultValue;
    widget.group = GroupOf(info);
    // Only the FFGL range and option types get editable widgets; any other type keeps
    // kUnsupported, and Set ignores it.
    if (info.type == ffgl::kTypeStandard) {
      widget.kind = WidgetKind::kSlider;
      widget.minimum = info.minimum;
      widget.maximum = info.maximum;
      widget.wholeSteps = CountsWholeSteps(info);
    } else if (info.type == ffgl::kTypeOption) {
      widget.kind = WidgetKind::kCombo;
      widget.labels = info.labels;
    }
    widgets.push_back(std::move(widget));
  }
  return widgets;
}

// table_ is declared first, so it is moved in before widgets_, groups_ and the vectors sized from
// it read it.
PanelModel::PanelModel(presets::ParameterTable table)
    : table_(std::move(table)),
      widgets_(WidgetsFor(table_)),
      groups_(GroupParameters(table_)),
      queued_(table_.size(), false),
      keys_(table_.size()) {
  for (const host::ParameterInfo& info : table_) values_.push_back(info.defaultValue);
}

void PanelModel::SetKeys(std::size_t position, std::string keys) {
  if (position < keys_.size()) keys_[position] = std::move(keys);
}

void PanelModel::ClearKeys() {
  for (std::string& keys : keys_) keys.clear();
}

void PanelModel::Set(std::size_t position, float value) {
  if (position >= values_.size() || widgets_[position].kind == WidgetKind::kUnsupported) return;
  // Writing the same value again is no change: it queues nothing, so SendChanges can stay false.
  if (values_[position] == value) return;
  values_[position] = value;
  queued_[position] = true;
}

void PanelModel::Drag(std::size_t position, float value) {
  if (position >= widgets_.size()) return;
  // Whole-step parameters round to the nearest count: 4.4 becomes 4 and 4.6 becomes 5.
  Set(position, widgets_[position].wholeSteps ? std::round(value) : value);
}

void PanelModel::Choose(std::size_t position, std::size_t option) {
  if (position >= widgets_.size() || widgets_[position].kind != WidgetKind::kCombo ||
      option >= widgets_[position].labels.size())
    return;
  Set(position, static_cast<float>(option));
}

void PanelModel::Reset(std::size_t position) {
  if (position < widgets_.size()) Set(position, widgets_[position].defaultValue);
}

void PanelModel::ResetAll() {
  for (std::size_t i = 0; i < widgets_.size(); ++i) Reset(i);
}

void PanelModel::SetAll(const std::vector<float>& values) {
  for (std::size_t i = 0; i < values.size() && i < values_.size(); ++i) Set(i, values[i]);
}

bool PanelModel::IsDefault(std::size_t position) const {
  return values_.at(position) == widgets_.at(position).defaultValue;
}

int PanelModel::OptionIndex(std::size_t position) const {
  const float value = values_.at(position);
  const auto count = static_cast<float>(widgets_.at(position).labels.size());
  // The negated test also rejects NaN; a value such as 1.5, or one equal to the label count, gives
  // -1.
  if (!(value >= 0.0f && value < count) || value != std::floor(value)) return -1;
  return static_cast<int>(value);
}

bool PanelModel::SendChanges(ParameterSink& sink) {
  bool sent = false;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    if (!queued_[i]) continue;
    // Clearing the flag before sending means each change goes out once, in table order.
    queued_[i] = false;
    sink.SendParameter(widgets_[i].index, values_[i]);
    sent = true;
  }
  return sent;
}

bool PanelModel::HasChanges() const {
  for (bool queued : queued_) {
    if (queued) return true;
  }
  return false;
}

void PanelModel::QueueAll() {
  for (std::size_t i = 0; i < queued_.size(); ++i) {
    queued_[i] = widgets_[i].kind != WidgetKind::kUnsupported;
  }
}

}  // namespace kiv::preview
