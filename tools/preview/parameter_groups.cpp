#include "tools/preview/parameter_groups.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kiv::preview {
namespace {

// The groups the table fills, in the panel's order after the effect's own.
constexpr std::array<const char*, 5> kLaterGroups = {"Look", "Motion", "Debris", "Subject",
                                                     "Render"};

struct KnownParameter {
  const char* name;  // as created, with underscores
  const char* group;
};

// "Strips" is the torn-strip effect's own group; the others are the framework's.
constexpr KnownParameter kKnownParameters[] = {
    {"Strips", "Strips"},      {"Tear", "Strips"},
    {"Slide", "Strips"},       {"Speed", "Strips"},
    {"Mono", "Look"},          {"Show", "Look"},
    {"Background", "Look"},    {"Volume_3D", "Look"},
    {"Studio_3D", "Look"},     {"Mix", "Look"},
    {"Motion_Mode", "Motion"}, {"Motion", "Motion"},
    {"Motion_Sens", "Motion"}, {"Motion_Decay", "Motion"},
    {"Debris", "Debris"},      {"Material", "Debris"},
    {"Collide", "Debris"},     {"Ground", "Debris"},
    {"Scope", "Subject"},      {"Mask_Source", "Subject"},
    {"Luma_Key", "Subject"},   {"Edge_Smooth", "Subject"},
    {"Inertia", "Subject"},    {"Render_Scale", "Render"},
};

// Counts: a strip more or less, never half of one.
constexpr const char* kCounts[] = {"Strips"};

// Where a group stands: the effect's own groups (0) keep the order they first
// appear in; the table's later groups follow in their fixed order.
std::size_t Rank(const std::string& group) {
  for (std::size_t i = 0; i < kLaterGroups.size(); ++i) {
    if (group == kLaterGroups[i]) return i + 1;
  }
  return 0;
}

}  // namespace

std::string GroupOf(const host::ParameterInfo& info) {
  if (!info.group.empty()) return info.group;
  for (const KnownParameter& known : kKnownParameters) {
    if (info.name == known.name) return known.group;
  }
  return kEffectGroup;
}

std::vector<ParameterGroup> GroupParameters(const presets::ParameterTable& table) {
  std::vector<ParameterGroup> groups;
  for (std::size_t position = 0; position < table.size(); ++position) {
    const std::string name = GroupOf(table[position]);
    auto found = std::find_if(groups.begin(), groups.end(),
                              [&](const ParameterGroup& group) { return group.name == name; });
    if (found == groups.end()) {
      groups.push_back({name, {}});
      found = groups.end() - 1;
    }
    found->positions.push_back(position);
  }
  std::stable_sort(
      groups.begin(), groups.end(),
      [](const ParameterGroup& a, const ParameterGroup& b) { return Rank(a.name) < Rank(b.name); });
  return groups;
}

bool CountsWholeSteps(const host::ParameterInfo& info) {
  for (const char* name : kCounts) {
    if (info.name == name) return true;
  }
  return false;
}

}  // namespace kiv::preview
