/*
 * Builds the values a render sends to the plug-in and the keyframe tracks that move them. It
 * starts from each table entry's default, then lays each preset's values and keys over them in
 * order, then every --set, then every --key, and last the --draft render scale. Values are kept by
 * table position, and keys are kept in a map by table position, so a later value can erase an
 * earlier track and the map's order gives the tracks in table order. Further maps catch a
 * parameter given twice on one level and name the earlier source. On any failure it returns false
 * with `failure` filled and `plan` untouched.
 */
#include "tools/render/parameter_plan.h"

#include <map>

#include "tools/presets/preset_json.h"
#include "tools/render/parameter_assignment.h"

namespace kiv::render {
namespace {

// The table position of the parameter with plug-in index `index`.
int PositionOf(const presets::ParameterTable& table, std::uint32_t index) {
  // A linear scan that returns the first table entry with this plug-in index.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].index == index) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool PlanParameters(const RenderOptions& options, const presets::ParameterTable& table,
                    ParameterPlan* plan, Failure* failure) {
  ParameterPlan result;
  // Filled in table order, so values[i] always belongs to table[i].
  for (const host::ParameterInfo& info : table) result.values.push_back(info.defaultValue);
  auto nameAt = [&table](int position) {
    return presets::DisplayNameOf(table[static_cast<std::size_t>(position)]);
  };
  // An index the table does not hold is dropped without a message.
  auto assign = [&](std::uint32_t index, float value) {
    const int position = PositionOf(table, index);
    if (position >= 0) result.values[static_cast<std::size_t>(position)] = value;
  };

  // By table position: the keys that move a parameter, as played and as written.
  std::map<int, std::pair<presets::Track, presets::ParameterKeys>> moving;
  auto addKeys = [&](const presets::ParameterKeys& keys, std::string* error) {
    presets::Track track;
    // Keys are resolved against the table and the tempo; storing by position replaces whatever
    // keys an earlier preset or --key gave the same parameter.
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
      // Values are applied before this preset's keys are added below, which is what lets the
      // preset's own keys win over its own value.
      moving.erase(PositionOf(table, value.index));
    }
    // By table position: the line of the preset's keys.
    std::map<int, int> keyedOnLine;
    for (const presets::ParameterKeys& keys : preset.keys) {
      if (!addKeys(keys, &error)) {
        *failure = Fail(ExitCode::kUsage, error);
        return false;
      }
      const int position = presets::FindParameter(table, keys.name);
      // emplace leaves the first entry in place when the position is taken, so `earlier` names the
      // first line for the message; the second keys are already in `moving`, but the plan is
      // discarded on this failure.
      const auto [earlier, fresh] = keyedOnLine.emplace(position, keys.line);
      if (!fresh) {
        *failure = Fail(ExitCode::kUsage, keys.origin + ":" + std::to_string(keys.line) + ": " +
                                              nameAt(position) + " already has keys on line " +
                                              std::to_string(earlier->second));
        return false;
      }
    }
  }
  // By table position: the --set that gave a parameter its value.
  std::map<int, std::string> setHere;
  for (const std::string& assignment : options.assignments) {
    ParameterSetting setting;
    std::string error;
    if (!ResolveAssignment(assignment, table, &setting, &error)) {
      *failure = Fail(ExitCode::kUsage, error);
      return false;
    }
    const int position = PositionOf(table, setting.index);
    const auto [earlier, fresh] = setHere.emplace(position, assignment);
    if (!fresh) {
      *failure = Fail(ExitCode::kUsage, "bad --set '" + assignment + "': " + nameAt(position) +
                                            " is already set by --set '" + earlier->second +
                                            "'; keep one");
      return false;
    }
    if (!setting.warning.empty()) result.warnings.push_back(setting.warning);
    assign(setting.index, setting.value);
    // A --set value stops keys that came from any preset.
    moving.erase(position);
  }
  // By table position: the --key that moves a parameter.
  std::map<int, std::string> keyedHere;
  for (const presets::ParameterKeys& keys : options.keys) {
    std::string error;
    if (!addKeys(keys, &error)) {
      *failure = Fail(ExitCode::kUsage, error);
      return false;
    }
    const int position = presets::FindParameter(table, keys.name);
    // Every --set is applied before any --key, so this one check catches the pair in either
    // command-line order.
    if (setHere.count(position) > 0) {
      *failure = Fail(ExitCode::kUsage,
                      nameAt(position) + " is given both by --set and by --key: keep one");
      return false;
    }
    const std::string written = keys.name + "=" + presets::FormatKeyList(keys.keys);
    const auto [earlier, fresh] = keyedHere.emplace(position, written);
    if (!fresh) {
      *failure = Fail(ExitCode::kUsage, "bad --key '" + written + "': " + nameAt(position) +
                                            " already has keys from --key '" + earlier->second +
                                            "'; give all of its keys in one --key");
      return false;
    }
  }
  // std::map iterates in ascending position, so tracks and keys come out in table order and in
  // step: tracks[i] and keys[i] describe the same parameter.
  for (auto& [position, entry] : moving) {
    result.tracks.push_back(std::move(entry.first));
    result.keys.push_back(std::move(entry.second));
  }

  // Copied before the draft change, so a saved preset keeps the user's own scale.
  result.saved = result.values;
  if (options.draft) {
    const int position = presets::FindParameter(table, "Render_Scale");
    presets::ParameterValue value;
    std::string ignored;
    // A plug-in without the parameter, or without the label, renders a draft at
    // half size only.
    if (position >= 0 && presets::ValueFromText(table[static_cast<std::size_t>(position)],
                                                kDraftRenderScale, &value, &ignored)) {
      // Only when the label converts; otherwise the value from the steps above stays.
      result.values[static_cast<std::size_t>(position)] = value.value;
    }
  }
  *plan = std::move(result);
  return true;
}

}  // namespace kiv::render
