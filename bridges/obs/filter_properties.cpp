/*
 * Turns the shared plug-in's settings into OBS properties and defaults, and reads a filter's
 * stored settings back as plug-in values. Sliders are stored as doubles, while counts and options
 * are stored as integers, and SetDefaults and ValuesOf pick the same storage for each kind. When
 * loading failed, the properties show only the problem text.
 */
#include "bridges/obs/filter_properties.h"

namespace kiv::obs {
namespace {

obs_property_t* AddProperty(obs_properties_t* properties, const ParameterSetting& setting) {
  const char* key = setting.key.c_str();
  const char* label = setting.label.c_str();
  switch (setting.kind) {
    case SettingKind::kSlider:
      return obs_properties_add_float_slider(properties, key, label, setting.minimum,
                                             setting.maximum, setting.step);
    case SettingKind::kCount:
      // Counts use bounds that SettingsOf has already rounded inward, with a step of 1.
      return obs_properties_add_int_slider(properties, key, label,
                                           static_cast<int>(setting.minimum),
                                           static_cast<int>(setting.maximum), 1);
    case SettingKind::kOption: {
      // Each entry's stored integer is its label's position, 0 for the first, which ValueOf passes
      // to the plug-in unchanged.
      obs_property_t* list = obs_properties_add_list(properties, key, label, OBS_COMBO_TYPE_LIST,
                                                     OBS_COMBO_FORMAT_INT);
      for (std::size_t option = 0; option < setting.labels.size(); ++option) {
        obs_property_list_add_int(list, setting.labels[option].c_str(),
                                  static_cast<long long>(option));
      }
      return list;
    }
  }
  // This is reached only for a kind outside the enum; the caller then sets no description.
  return nullptr;
}

}  // namespace

obs_properties_t* MakeProperties(const PluginShare& plugin) {
  obs_properties_t* properties = obs_properties_create();
  // With a problem, the whole view is one info line, and no setting keys are added.
  if (!plugin.problem.empty()) {
    obs_properties_add_text(properties, "problem", plugin.problem.c_str(), OBS_TEXT_INFO);
    return properties;
  }
  for (const SettingGroup& group : plugin.groups) {
    obs_properties_t* members = obs_properties_create();
    // Groups hold positions in plugin.settings, so a setting appears in the view only if some
    // group lists it.
    for (std::size_t position : group.settings) {
      const ParameterSetting& setting = plugin.settings[position];
      obs_property_t* property = AddProperty(members, setting);
      if (property != nullptr && !setting.note.empty()) {
        obs_property_set_long_description(property, setting.note.c_str());
      }
    }
    obs_properties_add_group(properties, group.key.c_str(), group.label.c_str(), OBS_GROUP_NORMAL,
                             members);
  }
  return properties;
}

void SetDefaults(const PluginShare& plugin, obs_data_t* settings) {
  for (const ParameterSetting& setting : plugin.settings) {
    if (setting.kind == SettingKind::kSlider) {
      obs_data_set_default_double(settings, setting.key.c_str(), setting.defaultValue);
    } else {
      // Count and option defaults are rounded through ValueOf, so 2.6 is stored as 3.
      obs_data_set_default_int(settings, setting.key.c_str(),
                               static_cast<long long>(ValueOf(setting, setting.defaultValue)));
    }
  }
}

std::vector<float> ValuesOf(const PluginShare& plugin, obs_data_t* settings) {
  std::vector<float> values;
  // Values follow plugin.settings position by position, so entry i belongs to setting i and its
  // parameter index.
  values.reserve(plugin.settings.size());
  for (const ParameterSetting& setting : plugin.settings) {
    const double stored =
        setting.kind == SettingKind::kSlider
            ? obs_data_get_double(settings, setting.key.c_str())
            : static_cast<double>(obs_data_get_int(settings, setting.key.c_str()));
    values.push_back(ValueOf(setting, stored));
  }
  return values;
}

}  // namespace kiv::obs
