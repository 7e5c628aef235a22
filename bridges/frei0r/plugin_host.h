#pragma once
// What the frei0r filter keeps once per process: the FFGL plug-in it hosts, its parameter
// table, and one lock around every call into it.
//
// The plug-in's process-wide state (its prototype, its GL loading, its render-target pool)
// expects a host that makes one call at a time, so instances on their own threads take
// FfglLock() around each exchange with it; their uploads and readbacks run outside it.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridges/frei0r/parameter_map.h"
#include "tools/ffglhost/plugin_library.h"

namespace kiv::frei0r {

// Set to a path, the FFGL plug-in loaded instead of the one found beside the filter or
// installed (also to a path that does not exist, to see the filter without it).
inline constexpr char kPluginVariable[] = "KIV_SORVANETH_PLUGIN";

class PluginHost {
 public:
  // The process's one host. Loads the plug-in at first use; a plug-in that cannot be
  // loaded is reported once on standard error, and leaves the filter passing frames through.
  static PluginHost& Get();

  // frei0r's f0r_init and f0r_deinit, which hosts may pair once per filter they make.
  void Init();
  // The last f0r_deinit: unloads the plug-in. Instances are stopped by their owner first.
  bool Deinit();

  // nullptr when the plug-in is missing.
  const host::PluginLibrary* Library();
  const std::vector<BridgeParameter>& Parameters();
  std::unique_lock<std::mutex> FfglLock() { return std::unique_lock<std::mutex>(ffglMutex_); }

 private:
  PluginHost() = default;
  void LoadLocked();

  std::mutex mutex_;  // guards everything below but the FFGL lock
  int initCount_ = 0;
  bool loaded_ = false;  // tried, whatever came of it
  std::unique_ptr<host::PluginLibrary> library_;
  std::vector<BridgeParameter> parameters_;
  std::mutex ffglMutex_;
};

// The candidates, in order: the variable's path alone when it is set; else the plug-in
// beside the filter's own file, one folder up (the build tree), and the installed one (from
// /usr/lib/frei0r-1, ../x86_64-linux-gnu/kiv).
std::vector<std::string> PluginCandidates(const std::string& filterFolder);

}  // namespace kiv::frei0r
