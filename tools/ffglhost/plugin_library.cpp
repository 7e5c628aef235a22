/*
 * Loads a plug-in file with dlopen, finds its plugMain and optional log-callback hook, and routes
 * every request through plugMain. The typed queries (information, parameter count, the parameter
 * table, lookup by name) are built on that one call. The library is deinitialised and unloaded
 * when the object goes. Parameters() asks every code afresh each time, and FindParameter() builds
 * the whole table once per lookup.
 */
#include "tools/ffglhost/plugin_library.h"

#include <dlfcn.h>

#include <cstring>

namespace kiv::host {

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string* error) {
  // RTLD_NOW resolves every symbol during this call, so a plug-in with unresolved symbols fails
  // here with dlerror's reason instead of later mid-frame; RTLD_LOCAL keeps its symbols out of the
  // global namespace.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    *error = "cannot load plug-in " + path + ": " + (reason != nullptr ? reason : "unknown error");
    return nullptr;
  }
  auto plugMain = reinterpret_cast<ffgl::PlugMainFunction>(dlsym(handle, "plugMain"));
  // The log hook is optional: a null result is kept and SetLogCallback then does nothing.
  auto setLog = reinterpret_cast<ffgl::SetLogCallbackFunction>(dlsym(handle, "SetLogCallback"));
  if (plugMain == nullptr) {
    *error = path + " is not an FFGL plug-in: it exports no plugMain";
    // A file with no plugMain is unloaded again before returning, so no handle leaks.
    dlclose(handle);
    return nullptr;
  }
  std::unique_ptr<PluginLibrary> library(new PluginLibrary());
  library->handle_ = handle;
  library->plugMain_ = plugMain;
  library->setLogCallback_ = setLog;
  return library;
}

PluginLibrary::~PluginLibrary() {
  if (handle_ == nullptr) return;
  // The library is deinitialised before it is unloaded, while its code is still mapped.
  plugMain_(ffgl::kDeinitialise, 0, nullptr);
  dlclose(handle_);
}

ffgl::Result PluginLibrary::Call(std::uint32_t code, std::uint64_t input, void* instance) const {
  return plugMain_(code, input, instance);
}

void PluginLibrary::SetLogCallback(ffgl::LogFunction function) const {
  if (setLogCallback_ != nullptr) setLogCallback_(function);
}

const ffgl::PluginInfo& PluginLibrary::Info() const {
  // The record belongs to the plug-in's memory; the reference is valid only while the library
  // stays loaded.
  return *ffgl::ToPointer<const ffgl::PluginInfo>(Call(ffgl::kGetInfo, std::uint64_t{0}));
}

std::uint32_t PluginLibrary::ParameterCount() const {
  const ffgl::Result count = Call(ffgl::kGetNumParameters, std::uint64_t{0});
  // A failure answer counts as no parameters, so loops over the count simply do nothing.
  return count == ffgl::kFailure ? 0 : static_cast<std::uint32_t>(count);
}

std::vector<ParameterInfo> PluginLibrary::Parameters(void* instance) const {
  std::vector<ParameterInfo> table;
  const std::uint32_t count = ParameterCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    ParameterInfo info;
    info.index = i;
    if (const char* name = ffgl::ToPointer<const char>(Call(ffgl::kGetParameterName, i))) {
      info.name = name;
    }
    info.type = static_cast<std::uint32_t>(Call(ffgl::kGetParameterType, i));
    info.defaultValue = ffgl::ToFloat(Call(ffgl::kGetParameterDefault, i));
    // The range call's answer is not checked: a plug-in that does not fill the record leaves the 0
    // .. 1 written here.
    ffgl::RangeRecord range{i, 0.0f, 1.0f};
    Call(ffgl::kGetRange, &range);
    info.minimum = range.minimum;
    info.maximum = range.maximum;
    if (info.type == ffgl::kTypeOption) {
      const ffgl::Result elements = Call(ffgl::kGetNumParameterElements, i, instance);
      // A failure answer for the element count gives an option parameter no labels rather than a
      // huge loop.
      for (std::uint32_t e = 0; elements != ffgl::kFailure && e < elements; ++e) {
        ffgl::ElementQuery query{i, e};
        const char* label = ffgl::ToPointer<const char>(Call(ffgl::kGetParameterElementName, &query, instance));
        // A missing label is kept as an empty string so that label positions still match element
        // indices.
        info.labels.push_back(label != nullptr ? label : "");
      }
    }
    {
      // The text is not terminated by the plug-in: the buffer starts cleared.
      char buffer[256] = {};
      // One byte less than the buffer is offered, so the zero at its end survives the longest
      // answer.
      ffgl::TextRequest request{i, buffer, sizeof buffer - 1};
      if (Call(ffgl::kGetParameterGroup, &request) == ffgl::kSuccess) info.group = buffer;
    }
    // The display name falls back to the name; it is asked of the plug-in only when an instance is
    // given.
    info.displayName = info.name;
    if (instance != nullptr) {
      char buffer[256] = {};
      ffgl::TextRequest request{i, buffer, sizeof buffer - 1};
      if (Call(ffgl::kGetParameterDisplayName, &request, instance) == ffgl::kSuccess) {
        info.displayName = buffer;
      }
    }
    table.push_back(std::move(info));
  }
  return table;
}

std::optional<std::uint32_t> PluginLibrary::FindParameter(const std::string& name,
                                                          void* instance) const {
  for (const ParameterInfo& info : Parameters(instance)) {
    // The first parameter whose name or display name matches exactly wins; case matters.
    if (info.name == name || info.displayName == name) return info.index;
  }
  return std::nullopt;
}

}  // namespace kiv::host
