#pragma once
// What the host sees of one parameter: the table behind codes 4-6, 15, 31-51.
#include <cstdint>
#include <string>
#include <vector>

namespace ffgl {

struct ParamElement {
  std::string label;
  float value = 0.0f;
};

struct ParamRecord {
  std::uint32_t index = 0;
  std::string name;
  std::string displayName;
  std::uint32_t type = 0;
  std::uint32_t usage = 0;
  bool visible = true;
  float minimum = 0.0f;
  float maximum = 1.0f;
  float defaultValue = 0.0f;
  std::string defaultText;
  std::string group;
  std::vector<ParamElement> elements;
  std::uint64_t eventFlags = 0;
};

}  // namespace ffgl
