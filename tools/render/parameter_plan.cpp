#include "tools/render/parameter_plan.h"

#include <map>
#include <set>

#include "tools/presets/preset_json.h"
#include "tools/render/parameter_assignment.h"

namespace kiv::render {
namespace {

// The table position of the parameter with plug-in index `index`.
int PositionOf(const presets::ParameterTable& table, std::uint32_t index) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].index == index) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool PlanParameters(const RenderOptions& options, const presets::ParameterTable& table,
                    ParameterPlan* plan, Failure* failure) {
  ParameterPlan result;
  for (const host::ParameterInfo& info : table) result.values.push_back(info.defaultValue);
  auto assign = [&](std::uint32_t index, float value) {
    const int position = PositionOf(table, index);
    if (position >= 0) result.values[static_cast<std::size_t>(position)] = value;
  };

  // By table position: the keys that move a parameter, as played and as written.
  std::map<int, std::pair<presets::Track, presets::ParameterKeys>> moving;
  auto addKeys = [&](const presets::ParameterKeys& keys, std::string* error) {
    presets::Track track;
    if (!presets::ResolveKeys(keys, table, options.bpm, &track, error)) return false;
    moving[track.position] = {track, keys};
    return true;
  };

  for (const presets::Preset& preset : options.presets) {
    std::vector<presets::ResolvedParameter> values;
    std::string error;
    if (!presets::ResolvePreset(preset, table, &values, &result.warnings, &error)) {
      *failure = Fail(ExitCode::kUsage, error);
      return false;
    }
    // A value in a later preset stops what an earlier one moved; its own keys win.
    for (const presets::ResolvedParameter& value : values) {
      assign(value.index, value.value);
      moving.erase(PositionOf(table, value.index));
    }
    for (const presets::ParameterKeys& keys : preset.keys) {
      if (!addKeys(keys, &error)) {
        *failure = Fail(ExitCode::kUsage, error);
        return false;
      }
    }
  }
  std::set<int> setHere;
  for (const std::string& assignment : options.assignments) {
    ParameterSetting setting;
    std::string error;
    if (!ResolveAssignment(assignment, table, &setting, &error)) {
      *failure = Fail(ExitCode::kUsage, error);
      return false;
    }
    if (!setting.warning.empty()) result.warnings.push_back(setting.warning);
    assign(setting.index, setting.value);
    const int position = PositionOf(table, setting.index);
    moving.erase(position);
    setHere.insert(position);
  }
  for (const presets::ParameterKeys& keys : options.keys) {
    std::string error;
    if (!addKeys(keys, &error)) {
      *failure = Fail(ExitCode::kUsage, error);
      return false;
    }
    const int position = presets::FindParameter(table, keys.name);
    if (setHere.count(position) > 0) {
      *failure =
          Fail(ExitCode::kUsage, presets::DisplayNameOf(table[static_cast<std::size_t>(position)]) +
                                     " is given both by --set and by --key: keep one");
      return false;
    }
  }
  for (auto& [position, entry] : moving) {
    result.tracks.push_back(std::move(entry.first));
    result.keys.push_back(std::move(entry.second));
  }

  result.saved = result.values;
  if (options.draft) {
    const int position = presets::FindParameter(table, "Render_Scale");
    presets::ParameterValue value;
    std::string ignored;
    // A plug-in without the parameter, or without the label, renders a draft at
    // half size only.
    if (position >= 0 && presets::ValueFromText(table[static_cast<std::size_t>(position)],
                                                kDraftRenderScale, &value, &ignored)) {
      result.values[static_cast<std::size_t>(position)] = value.value;
    }
  }
  *plan = std::move(result);
  return true;
}

}  // namespace kiv::render
