/*
 * Derives the OBS settings from the preview panel's widgets and groups, keeping the panel's choice
 * of slider, whole-step slider or list. SettingsOf fixes each setting's kind, bounds and step.
 * GroupSettings then points into that list by position, matching on the plug-in's parameter index.
 * ValueOf rounds what counts and options store.
 */
#include "bridges/obs/parameter_settings.h"

#include <algorithm>
#include <cmath>

#include "tools/preview/panel_model.h"
#include "tools/preview/parameter_groups.h"

namespace kiv::obs {
namespace {

// A thousand slider steps: finer than a mouse can place, coarse enough for the arrows.
constexpr double kSliderSteps = 1000.0;

}  // namespace

std::vector<ParameterSetting> SettingsOf(const presets::ParameterTable& table) {
  // The preview's panel already tells sliders, counts and lists apart.
  std::vector<ParameterSetting> settings;
  for (const preview::ParameterWidget& widget : preview::WidgetsFor(table)) {
    ParameterSetting setting;
    setting.index = widget.index;
    setting.key = widget.name;
    setting.label = widget.label;
    setting.note = widget.note;
    setting.defaultValue = widget.defaultValue;
    setting.minimum = widget.minimum;
    setting.maximum = widget.maximum;
    // A combo without labels has nothing to pick, so it falls to the last branch and is left out.
    if (widget.kind == preview::WidgetKind::kCombo && !widget.labels.empty()) {
      setting.kind = SettingKind::kOption;
      setting.labels = widget.labels;
      setting.minimum = 0.0;
      // The bounds become label positions, so four labels give 0 .. 3.
      setting.maximum = static_cast<double>(widget.labels.size() - 1);
      setting.step = 1.0;
    } else if (widget.kind == preview::WidgetKind::kSlider && widget.wholeSteps) {
      setting.kind = SettingKind::kCount;
      // The bounds round inward so every whole step lies in the parameter's range: 0.5 .. 7.8
      // becomes 1 .. 7.
      setting.minimum = std::ceil(setting.minimum);
      setting.maximum = std::floor(setting.maximum);
      setting.defaultValue = std::round(setting.defaultValue);
      setting.step = 1.0;
    } else if (widget.kind == preview::WidgetKind::kSlider) {
      // A range of 0 .. 2 gives a step of 0.002.
      setting.step = (setting.maximum - setting.minimum) / kSliderSteps;
    } else {
      continue;
    }
    settings.push_back(std::move(setting));
  }
  return settings;
}

std::vector<SettingGroup> GroupSettings(const presets::ParameterTable& table,
                                        const std::vector<ParameterSetting>& settings) {
  std::vector<SettingGroup> groups;
  for (const preview::ParameterGroup& group : preview::GroupParameters(table)) {
    // The group key is prefixed so it can never equal a parameter name used as a setting key.
    SettingGroup shown{"group:" + group.name, group.name, {}};
    for (std::size_t position : group.positions) {
      const auto found = std::find_if(
          settings.begin(), settings.end(),
          [&](const ParameterSetting& setting) { return setting.index == table[position].index; });
      // Parameters that SettingsOf left out are not found and drop out of the group; a group left
      // empty is not shown.
      if (found != settings.end()) {
        shown.settings.push_back(static_cast<std::size_t>(found - settings.begin()));
      }
    }
    if (!shown.settings.empty()) groups.push_back(std::move(shown));
  }
  return groups;
}

float ValueOf(const ParameterSetting& setting, double stored) {
  if (setting.kind == SettingKind::kSlider) return static_cast<float>(stored);
  return static_cast<float>(std::round(stored));
}

}  // namespace kiv::obs
