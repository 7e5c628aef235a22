/*
 * Keeps the process-wide PluginHost. The first call to Init, Library or Parameters tries the
 * candidate paths, loads the first regular file found while holding the FFGL lock, and builds the
 * bridge parameter table from it. mutex_ guards the load flag, the init count, the library and the
 * table. A failed or missing load is reported once on standard error and leaves Library returning
 * null and the table empty.
 */
#include "bridges/frei0r/plugin_host.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kiv::frei0r {
namespace {

constexpr char kPluginFile[] = "Kiv_Sorvaneth.so";

std::string FilterFolder() {
  Dl_info info{};
  // Calling dladdr on one of this file's own functions finds the filter's shared object; without
  // it the current folder is searched.
  if (dladdr(reinterpret_cast<const void*>(&FilterFolder), &info) == 0 || !info.dli_fname) {
    return ".";
  }
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

}  // namespace

std::vector<std::string> PluginCandidates(const std::string& filterFolder) {
  if (const char* chosen = std::getenv(kPluginVariable); chosen != nullptr && *chosen != '\0') {
    // A set variable is the only candidate, even when nothing is at that path; an empty value
    // counts as unset.
    return {chosen};
  }
  const std::filesystem::path folder(filterFolder.empty() ? "." : filterFolder);
  return {(folder / kPluginFile).string(), (folder.parent_path() / kPluginFile).string(),
          (folder / KIV_INSTALLED_PLUGIN / kPluginFile).lexically_normal().string()};
}

PluginHost& PluginHost::Get() {
  // Never destroyed: a host may unload the filter with instances it never released, and
  // their threads must not find the plug-in gone.
  static PluginHost* host = new PluginHost();
  return *host;
}

void PluginHost::Init() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++initCount_;
  LoadLocked();
}

bool PluginHost::Deinit() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Extra deinit calls stop at zero, so an unpaired f0r_deinit cannot make the count negative.
  if (initCount_ > 0) --initCount_;
  return initCount_ == 0;
}

const host::PluginLibrary* PluginHost::Library() {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
  return library_.get();
}

const std::vector<BridgeParameter>& PluginHost::Parameters() {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
  return parameters_;
}

void PluginHost::LoadLocked() {
  if (loaded_) return;
  // This is set before any attempt, so a failed load is neither retried nor reported again.
  loaded_ = true;
  std::string tried;
  for (const std::string& path : PluginCandidates(FilterFolder())) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    std::string error;
    // Loading runs plug-in code, so it also takes the lock that instances hold around their calls
    // into the plug-in.
    std::lock_guard<std::mutex> ffgl(ffglMutex_);
    library_ = host::PluginLibrary::Load(path, &error);
    if (!library_) {
      std::fprintf(stderr,
                   "kiv_sorvaneth: cannot load the FFGL plug-in %s: %s; frames pass "
                   "through unchanged\n",
                   path.c_str(), error.c_str());
      // A file that fails to load ends the search; later candidates are not tried.
      return;
    }
    parameters_ = BridgeParameters(library_->Parameters());
    return;
  }
  std::fprintf(stderr,
               "kiv_sorvaneth: the FFGL plug-in Kiv_Sorvaneth.so is not there (looked at %s; "
               "set %s to its path); frames pass through unchanged\n",
               tried.c_str(), kPluginVariable);
}

}  // namespace kiv::frei0r
