#pragma once
// One frei0r instance: the values the host sets, and a render thread of its own that owns
// a headless GL context and one plug-in instance, so that any host thread may call in.
// The thread starts at the first frame (hosts make instances only to read their defaults
// too) and ends with Stop().
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridges/frei0r/host_time.h"
#include "bridges/frei0r/parameter_map.h"

namespace kiv::frei0r {

class PluginHost;

inline constexpr char kRenderThreadName[] = "kiv_sorvaneth";

class BridgeInstance {
 public:
  BridgeInstance(PluginHost& host, unsigned width, unsigned height);
  ~BridgeInstance();  // Stop()
  BridgeInstance(const BridgeInstance&) = delete;
  BridgeInstance& operator=(const BridgeInstance&) = delete;

  // Bad indices and values are ignored; see parameter_map.h.
  void SetDouble(int index, double value);
  void SetText(int index, const char* text);
  double GetDouble(int index) const;
  // Valid until the next SetText or GetText of the same parameter.
  const char* GetText(int index);

  // Draws `input` (straight RGBA, top row first, width x height) at host time `seconds`
  // into `output`; copies it unchanged when the plug-in or GL is not there.
  void Update(double seconds, const std::uint32_t* input, std::uint32_t* output);

  // Ends the render thread, releasing its GL objects in its context; later frames pass
  // through. Safe to call more than once.
  void Stop();

 private:
  struct Gl;  // what lives on the render thread
  enum class Phase { kIdle, kFrame, kStopping };

  void RenderLoop();
  bool SetUp(Gl& gl);
  bool DrawFrame(Gl& gl);
  void TearDown(Gl& gl);

  PluginHost& host_;
  const int width_, height_;
  const std::vector<BridgeParameter>& parameters_;

  mutable std::mutex valuesMutex_;
  std::vector<float> values_;  // plug-in values, one per parameter
  std::vector<std::string> texts_;

  std::mutex callMutex_;  // one frame at a time, whichever threads the host calls from
  std::mutex mutex_;      // guards the exchange with the render thread below
  std::condition_variable wake_;
  std::thread thread_;
  Phase phase_ = Phase::kIdle;
  bool started_ = false, stopped_ = false, usable_ = true;
  double frameSeconds_ = 0.0;
  std::int64_t countedFrames_ = 0;    // frames drawn without a time of their own
  std::vector<std::uint8_t> pixels_;  // premultiplied, bottom row first, both ways
  bool frameOk_ = false;
};

}  // namespace kiv::frei0r
