#include "bridges/obs/parameter_settings.h"

#include <algorithm>
#include <cmath>

#include "tools/preview/parameter_groups.h"

namespace kiv::obs {
namespace {

// A thousand slider steps: finer than a mouse can place, coarse enough for the arrows.
constexpr double kSliderSteps = 1000.0;

}  // namespace

std::vector<ParameterSetting> SettingsOf(const presets::ParameterTable& table) {
  std::vector<ParameterSetting> settings;
  for (const host::ParameterInfo& info : table) {
    ParameterSetting setting;
    setting.index = info.index;
    setting.key = info.name;
    setting.label = presets::DisplayNameOf(info);
    setting.defaultValue = info.defaultValue;
    if (info.type == ffgl::kTypeOption && !info.labels.empty()) {
      setting.kind = SettingKind::kOption;
      setting.labels = info.labels;
      setting.minimum = 0.0;
      setting.maximum = static_cast<double>(info.labels.size() - 1);
      setting.step = 1.0;
    } else if (info.type == ffgl::kTypeStandard || info.type == ffgl::kTypeOption) {
      setting.kind = preview::CountsWholeSteps(info) ? SettingKind::kCount : SettingKind::kSlider;
      setting.minimum = info.minimum;
      setting.maximum = info.maximum;
      setting.step = setting.kind == SettingKind::kCount
                         ? 1.0
                         : (setting.maximum - setting.minimum) / kSliderSteps;
      if (setting.kind == SettingKind::kCount) {
        setting.minimum = std::ceil(setting.minimum);
        setting.maximum = std::floor(setting.maximum);
        setting.defaultValue = std::round(setting.defaultValue);
      }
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
    SettingGroup shown{"group:" + group.name, group.name, {}};
    for (std::size_t position : group.positions) {
      const auto found = std::find_if(
          settings.begin(), settings.end(),
          [&](const ParameterSetting& setting) { return setting.index == table[position].index; });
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
