#pragma once
// The plug-in's parameters as OBS settings: one setting per parameter, keyed by the
// parameter's name so saved scene collections survive a new display name, shown as a
// slider, a whole-step slider or a list of labels, and grouped as the preview groups them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/presets/parameter_values.h"

namespace kiv::obs {

enum class SettingKind {
  kSlider,  // a float between the parameter's bounds
  kCount,   // whole steps between the bounds, kept as an integer
  kOption,  // one of the labels, kept as its index
};

struct ParameterSetting {
  std::uint32_t index = 0;  // the plug-in's parameter index
  std::string key;          // the settings key
  std::string label;        // what the properties view shows
  std::string note;         // what it does, for the tooltip; may be empty
  SettingKind kind = SettingKind::kSlider;
  double minimum = 0.0, maximum = 1.0, step = 0.001, defaultValue = 0.0;
  std::vector<std::string> labels;  // kOption only
};

struct SettingGroup {
  std::string key;                    // the group property's own key; never a parameter's
  std::string label;                  // the group's name
  std::vector<std::size_t> settings;  // positions in the settings list
};

// Every parameter OBS can show (ranges and options; text and file parameters have no
// place in a filter's properties), in the plug-in's order.
std::vector<ParameterSetting> SettingsOf(const presets::ParameterTable& table);
// The groups of `settings`, in the preview's order.
std::vector<SettingGroup> GroupSettings(const presets::ParameterTable& table,
                                        const std::vector<ParameterSetting>& settings);
// The value sent to the plug-in for a setting's stored number.
float ValueOf(const ParameterSetting& setting, double stored);

}  // namespace kiv::obs
