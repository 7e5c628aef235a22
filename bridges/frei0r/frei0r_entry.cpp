// The frei0r entry points of kiv_sorvaneth.so: a filter that runs the FFGL plug-in.
// frei0r.h declares its functions without C linkage of its own.
extern "C" {
#include <frei0r.h>
}

#include <cstdlib>
#include <mutex>
#include <set>

#include "bridges/frei0r/bridge_instance.h"
#include "bridges/frei0r/host_time.h"
#include "bridges/frei0r/plugin_host.h"

// C linkage and default visibility keep the entry points exported under frei0r's names, whatever
// the build's visibility setting.
#define KIV_FREI0R_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using kiv::frei0r::BridgeInstance;
using kiv::frei0r::PluginHost;

// Every instance alive, so that the last f0r_deinit stops their threads even when a host
// destroys its instances after it (MLT does).
std::mutex& LiveMutex() {
  // Made on the heap and never freed, so they survive static destruction for hosts that call in
  // late at process exit.
  static auto* mutex = new std::mutex();
  return *mutex;
}
std::set<BridgeInstance*>& Live() {
  static auto* live = new std::set<BridgeInstance*>();
  return *live;
}

void FollowHostClock() {
  // The plug-in's `time` then follows the host time it is sent, as kiv-render has it; it
  // reads the variable once, at its first frame in the process.
  ::setenv("FX_DEMO_CLOCK", "1", 1);
}

}  // namespace

KIV_FREI0R_EXPORT int f0r_init() {
  FollowHostClock();
  PluginHost::Get().Init();
  return 1;
}

KIV_FREI0R_EXPORT void f0r_deinit() {
  // Instances are stopped only when Deinit returns true. They stay allocated for f0r_destruct and
  // pass frames through from then on.
  if (!PluginHost::Get().Deinit()) return;
  std::lock_guard<std::mutex> lock(LiveMutex());
  for (BridgeInstance* instance : Live()) instance->Stop();
}

KIV_FREI0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  info->name = "Kiv Sorvaneth";
  info->author = "Kiv Sorvaneth maintainers";
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = 1;
  info->minor_version = 0;
  // The same list that f0r_get_param_info and the instances index into.
  info->num_params = static_cast<int>(PluginHost::Get().Parameters().size());
  info->explanation =
      "Torn-paper strips that slide and flicker over a keyed subject, with motion reveal, "
      "inertia, relief lighting and debris (the Kiv Sorvaneth FFGL plug-in)";
}

KIV_FREI0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int index) {
  const auto& parameters = PluginHost::Get().Parameters();
  if (index < 0 || index >= static_cast<int>(parameters.size())) {
    *info = {"", F0R_PARAM_DOUBLE, ""};
    return;
  }
  const auto& parameter = parameters[static_cast<std::size_t>(index)];
  *info = {parameter.name.c_str(), parameter.type, parameter.explanation.c_str()};
}

KIV_FREI0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  // Repeated here for hosts that construct before any frame; setenv changes the whole process.
  FollowHostClock();
  auto* instance = new BridgeInstance(PluginHost::Get(), width, height);
  std::lock_guard<std::mutex> lock(LiveMutex());
  // Registered so f0r_deinit can reach it.
  Live().insert(instance);
  return instance;
}

KIV_FREI0R_EXPORT void f0r_destruct(f0r_instance_t handle) {
  auto* instance = static_cast<BridgeInstance*>(handle);
  if (instance == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(LiveMutex());
    // Removed under the lock before deletion, so f0r_deinit never stops a deleted instance; a
    // concurrent deinit makes this wait.
    Live().erase(instance);
  }
  delete instance;
}

KIV_FREI0R_EXPORT void f0r_set_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
  auto* instance = static_cast<BridgeInstance*>(handle);
  if (instance == nullptr || param == nullptr) return;
  f0r_param_info_t info;
  // The parameter's type decides how param is read; out-of-range indices take the double path, and
  // SetDouble then ignores them.
  f0r_get_param_info(&info, index);
  if (info.type == F0R_PARAM_STRING) {
    instance->SetText(index, *static_cast<f0r_param_string*>(param));
  } else {
    instance->SetDouble(index, *static_cast<f0r_param_double*>(param));
  }
}

KIV_FREI0R_EXPORT void f0r_get_param_value(f0r_instance_t handle, f0r_param_t param, int index) {
  auto* instance = static_cast<BridgeInstance*>(handle);
  if (instance == nullptr || param == nullptr) return;
  f0r_param_info_t info;
  f0r_get_param_info(&info, index);
  if (info.type == F0R_PARAM_STRING) {
    *static_cast<f0r_param_string*>(param) = const_cast<char*>(instance->GetText(index));
  } else {
    *static_cast<f0r_param_double*>(param) = instance->GetDouble(index);
  }
}

KIV_FREI0R_EXPORT void f0r_update(f0r_instance_t handle, double time, const uint32_t* inframe,
                                  uint32_t* outframe) {
  auto* instance = static_cast<BridgeInstance*>(handle);
  if (instance == nullptr) return;
  // The calling code's return address is what TimeUnitOfCaller picks the unit of `time` from;
  // HostSeconds converts the value to seconds in that unit.
  const auto unit = kiv::frei0r::TimeUnitOfCaller(__builtin_return_address(0));
  instance->Update(kiv::frei0r::HostSeconds(time, unit), inframe, outframe);
}
