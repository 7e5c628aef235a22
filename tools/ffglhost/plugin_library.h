#pragma once
// A loaded FFGL plug-in file and typed wrappers around its plugMain.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ffgl_records.h"

namespace kiv::host {

// What the host learns of one parameter through the codes that need no instance.
struct ParameterInfo {
  std::uint32_t index = 0;
  std::string name;
  std::string displayName;
  std::uint32_t type = 0;
  float defaultValue = 0.0f;
  float minimum = 0.0f;
  float maximum = 1.0f;
  std::vector<std::string> labels;  // option parameters only
  std::string group;                // code 50's answer; empty when the plug-in groups nothing
};

class PluginLibrary {
 public:
  static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string* error);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  ffgl::Result Call(std::uint32_t code, std::uint64_t input, void* instance = nullptr) const;
  ffgl::Result Call(std::uint32_t code, const void* input, void* instance = nullptr) const {
    return Call(code, ffgl::FromPointer(input), instance);
  }
  void SetLogCallback(ffgl::LogFunction function) const;

  const ffgl::PluginInfo& Info() const;
  std::uint32_t ParameterCount() const;
  // The whole table as the host sees it (display names asked of `instance` when
  // given; the prototype has none to offer through code 51).
  std::vector<ParameterInfo> Parameters(void* instance = nullptr) const;
  // Index of the parameter whose name or display name is `name`.
  std::optional<std::uint32_t> FindParameter(const std::string& name, void* instance = nullptr) const;

 private:
  PluginLibrary() = default;
  void* handle_ = nullptr;
  ffgl::PlugMainFunction plugMain_ = nullptr;
  ffgl::SetLogCallbackFunction setLogCallback_ = nullptr;
};

}  // namespace kiv::host
