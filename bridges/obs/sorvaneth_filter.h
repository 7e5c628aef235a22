#pragma once
// The "Kiv Sorvaneth" video filter: OBS draws the filter's target into a texture of
// its own, the plug-in draws from it into a second OBS texture through our framebuffer,
// and OBS draws that. Every GL call runs on OBS's graphics thread in OBS's context.
#include <obs-module.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "bridges/obs/filter_clock.h"
#include "gl/objects.h"
#include "tools/ffglhost/plugin_instance.h"

namespace kiv::obs {

// Registers the filter with OBS.
void RegisterSorvanethFilter();

class SorvanethFilter {
 public:
  SorvanethFilter(obs_data_t* settings, obs_source_t* source);
  ~SorvanethFilter();  // enters the graphics context to let go of its GL objects
  SorvanethFilter(const SorvanethFilter&) = delete;
  SorvanethFilter& operator=(const SorvanethFilter&) = delete;

  // From OBS's UI thread: the values are sent at the next frame.
  void Update(obs_data_t* settings);
  // Shown again after being hidden: the effect starts afresh.
  void Show() { restart_ = true; }
  void Render();

 private:
  // The instance and textures for a target of width x height; false when the plug-in
  // cannot draw here (the picture then passes through).
  bool Prepare(std::uint32_t width, std::uint32_t height);
  bool StartInstance(std::uint32_t width, std::uint32_t height);
  bool DrawTarget(obs_source_t* target);
  bool RunPlugin(double seconds);
  void DrawOutput();
  void SendValues();
  void ReleaseGl();

  obs_source_t* source_;
  std::mutex valuesMutex_;
  std::vector<float> values_;   // guarded by valuesMutex_
  bool valuesChanged_ = false;  // guarded by valuesMutex_
  std::atomic<bool> restart_{true};

  // Graphics thread only.
  std::unique_ptr<host::PluginInstance> instance_;
  gs_texrender_t* input_ = nullptr;
  gs_texture_t* output_ = nullptr;
  gl::Framebuffer framebuffer_;
  std::uint32_t width_ = 0, height_ = 0;
  FilterClock clock_;
  bool failed_ = false;  // the instance would not start: said once, then passed through
};

}  // namespace kiv::obs
