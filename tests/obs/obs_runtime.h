#pragma once
// libobs started headless for tests, on the X server in DISPLAY, with its OpenGL
// module and our filter module; a picture source and a GL state probe filter of the
// tests' own; and a source's frames read back as OBS's main render draws them.
#include <obs.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "support/gl_state.h"
#include "tools/render/image.h"

namespace kiv::test::obs {

constexpr int kCanvasWidth = 320, kCanvasHeight = 180;
constexpr int kFps = 10;
constexpr std::uint64_t kFrameNanoseconds = 1000000000ull / kFps;

// The test picture: colour ramps, a bright block that is not symmetric either way, and
// a band of half transparency (straight alpha), top row first.
render::Image TestPicture(int width, int height);

struct RawFrame {
  std::uint64_t timestamp = 0;          // OBS's frame time
  std::vector<render::Image> pictures;  // per source captured: premultiplied RGBA, top row first
};

// What the probe filter saw around the filter it wraps.
struct ProbeRecord {
  int renders = 0;
  int stateChanges = 0;  // renders after which the GL state differed
  int glErrors = 0;
  GlState before, after;  // of the first change
  std::uint64_t firstFrameTime = 0;
  std::vector<double> seconds;  // each render's wall time, when timed
};

class Runtime {
 public:
  // Starts libobs with a canvas of width x height at `fps` and loads the module at
  // `modulePath`; false with `error` set.
  bool Start(const std::string& modulePath, std::string* error, int width = kCanvasWidth,
             int height = kCanvasHeight, int fps = kFps);
  void Stop();

  // A picture source of width x height, and a probe filter for it.
  obs_source_t* MakePicture(const char* name, int width, int height);
  obs_source_t* MakeProbe(const char* name);
  ProbeRecord Probe(obs_source_t* probe);
  // Probes finish the GL work before and after the filter they wrap, and time it.
  void TimeProbes(bool on) { timeProbes_ = on; }
  bool TimesProbes() const { return timeProbes_; }

  // From now on, each of `sources` drawn at its own size into a texture of ours in
  // every main render, blended as OBS blends into its textures, and read back.
  void StartCapture(std::vector<obs_source_t*> sources);
  std::vector<RawFrame> StopCapture();
  // Waits until `count` frames have come since StartCapture.
  bool WaitFrames(std::size_t count);

  std::vector<std::string> LogLines();

 private:
  static void OnRender(void* self, std::uint32_t width, std::uint32_t height);
  std::mutex mutex_;
  std::vector<obs_source_t*> capturing_;  // guarded by mutex_
  std::vector<RawFrame> frames_;          // guarded by mutex_
  gs_texrender_t* target_ = nullptr;      // graphics thread
  void* display_ = nullptr;
  std::atomic<bool> timeProbes_{false};
};

Runtime& Obs();

}  // namespace kiv::test::obs
