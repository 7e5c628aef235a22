#include "tools/render/parameter_plan.h"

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

  for (const presets::Preset& preset : options.presets) {
    std::vector<presets::ResolvedParameter> values;
    std::string error;
    if (!presets::ResolvePreset(preset, table, &values, &result.warnings, &error)) {
      *failure = Fail(ExitCode::kUsage, error);
      return false;
    }
    for (const presets::ResolvedParameter& value : values) assign(value.index, value.value);
  }
  for (const std::string& assignment : options.assignments) {
    ParameterSetting setting;
    std::string error;
    if (!ResolveAssignment(assignment, table, &setting, &error)) {
      *failure = Fail(ExitCode::kUsage, error);
      return false;
    }
    if (!setting.warning.empty()) result.warnings.push_back(setting.warning);
    assign(setting.index, setting.value);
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
