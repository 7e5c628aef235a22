/*
 * Loads the FFGL plug-in once per process, on the first call to Plugin, and keeps the result in
 * one heap PluginShare that every filter reads. The file is looked up outside the graphics
 * context; the library, a small probe instance and the parameter table are made inside it. Any
 * failure leaves a problem text in the share instead of a library, and the filter then passes the
 * picture through. ReleasePlugin deletes the share inside the graphics context when the module
 * unloads.
 */
#include "bridges/obs/plugin_share.h"

#include <dlfcn.h>
#include <obs-module.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "tools/ffglhost/gl_context.h"
#include "tools/ffglhost/plugin_instance.h"

namespace kiv::obs {
namespace {

constexpr const char* kPluginFile = "Kiv_Sorvaneth.so";
// Large enough for every pass the plug-in makes at set-up, small enough to cost nothing.
constexpr int kProbeSize = 64;

std::once_flag loadOnce;
PluginShare* share = nullptr;

std::string ModuleFolder() {
  Dl_info info{};
  // The address of a function in this module identifies the shared object it came from.
  if (dladdr(reinterpret_cast<void*>(&PluginCandidates), &info) == 0 || info.dli_fname == nullptr) {
    return ".";
  }
  // Through symbolic links, so a module linked into a user's plug-in folder still
  // finds the plug-in beside its real file.
  std::error_code code;
  const std::filesystem::path real = std::filesystem::canonical(info.dli_fname, code);
  // If the path cannot be resolved, the path as dladdr gave it is used.
  return (code ? std::filesystem::path(info.dli_fname) : real).parent_path().string();
}

void ForwardPluginLog(const char* text) { blog(LOG_INFO, "[Kiv Sorvaneth] %s", text); }

// Everything but the file look-up needs the graphics context.
void LoadInGraphics(const std::string& path, PluginShare* loaded) {
  if (gs_get_device_type() != GS_DEVICE_OPENGL) {
    loaded->problem = "OBS is not drawing with OpenGL, and the plug-in draws only there";
    return;
  }
  std::string error;
  if (!host::LoadHostGl(&error)) {
    loaded->problem = "no OpenGL entry points in OBS's context (" + error + ")";
    return;
  }
  loaded->library = host::PluginLibrary::Load(path, &error);
  if (!loaded->library) {
    loaded->problem = "the plug-in " + path + " did not load: " + error;
    return;
  }
  loaded->library->SetLogCallback(&ForwardPluginLog);
  // The parameter table is read through a live instance, so a 64 x 64 one is made only to read it.
  auto probe = host::PluginInstance::Create(*loaded->library, kProbeSize, kProbeSize, &error);
  if (!probe) {
    loaded->problem =
        "the plug-in did not start in OBS's OpenGL context (it needs OpenGL 4.1 "
        "core): " +
        error;
    // The library is dropped so that a problem text and a loaded library never appear together.
    loaded->library.reset();
    return;
  }
  loaded->table = loaded->library->Parameters(probe->Handle());
  loaded->settings = SettingsOf(loaded->table);
  loaded->groups = GroupSettings(loaded->table, loaded->settings);
}

void Load() {
  // The share is created first, so every path through this function, even a failed one, leaves
  // Plugin something to return.
  share = new PluginShare();
  std::string path;
  for (const std::string& candidate : PluginCandidates(ModuleFolder())) {
    if (std::filesystem::is_regular_file(candidate)) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) {
    share->problem = "the FFGL plug-in " + std::string(kPluginFile) + " is neither beside this " +
                     "module nor installed (looked in " + ModuleFolder() + ")";
  } else {
    obs_enter_graphics();
    LoadInGraphics(path, share);
    obs_leave_graphics();
  }
  if (share->problem.empty()) {
    blog(LOG_INFO, "[Kiv Sorvaneth] running %s, %zu parameters", path.c_str(),
         share->settings.size());
  } else {
    blog(LOG_WARNING, "[Kiv Sorvaneth] %s; the filter passes the picture through",
         share->problem.c_str());
  }
}

}  // namespace

std::vector<std::string> PluginCandidates(const std::string& moduleFolder) {
  const std::filesystem::path folder(moduleFolder);
  return {(folder / kPluginFile).string(),
          (folder / KIV_OBS_INSTALLED_PLUGIN_DIR / kPluginFile).lexically_normal().string()};
}

const PluginShare& Plugin() {
  // call_once runs Load exactly once even when filters ask from several threads; later callers
  // wait until it has finished.
  std::call_once(loadOnce, &Load);
  return *share;
}

void ReleasePlugin() {
  // There is nothing to free when no filter ever asked for the plug-in.
  if (share == nullptr) return;
  // The graphics context is entered before the delete, because the share's library was loaded in
  // it.
  obs_enter_graphics();
  delete share;
  share = nullptr;
  obs_leave_graphics();
}

}  // namespace kiv::obs
