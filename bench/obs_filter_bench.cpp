// The filter inside OBS against the plug-in alone: at 1080p, the wall time of a finished
// frame of the plug-in in our headless host, then of the "Kiv Sorvaneth" filter's frame
// inside libobs (the target drawn into OBS's texture, the plug-in, OBS drawing its output),
// and the ratio. Run under an X server (xvfb-run), as OBS needs one.
//
//   kiv_obs_filter_bench [FRAMES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "obs/obs_runtime.h"
#include "tools/ffglhost/beat_clock.h"
#include "tools/ffglhost/gl_context.h"
#include "tools/ffglhost/gl_resources.h"
#include "tools/ffglhost/plugin_instance.h"
#include "tools/render/alpha.h"

namespace {

using namespace kiv;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kWarmup = 3;

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Seconds per finished frame of the plug-in alone, as kiv-render drives it.
double HostAlone(int frames) {
  std::string error;
  auto context = host::GlContext::CreateHeadless(&error);
  if (!context || !host::LoadHostGl(&error)) {
    std::fprintf(stderr, "no headless context: %s\n", error.c_str());
    std::exit(1);
  }
  auto library = host::PluginLibrary::Load(KIV_PLUGIN_PATH, &error);
  auto instance =
      library ? host::PluginInstance::Create(*library, kWidth, kHeight, &error) : nullptr;
  if (!instance) {
    std::fprintf(stderr, "the plug-in did not start: %s\n", error.c_str());
    std::exit(1);
  }
  render::Image picture = test::obs::TestPicture(kWidth, kHeight);
  render::Premultiply(picture);  // rows upside down: the same work either way
  host::InputTexture input(kWidth, kHeight);
  input.Upload(picture.pixels);
  host::HostFramebuffer output(kWidth, kHeight);
  std::vector<double> seconds;
  for (int frame = 0; frame < kWarmup + frames; ++frame) {
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    instance->SetTime(frame / 30.0);
    instance->SetBeat(120.0f, static_cast<float>(host::BarPhase(frame / 30.0, 120.0)));
    instance->ProcessFrame(&input, output);
    glFinish();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (frame >= kWarmup) seconds.push_back(took.count());
  }
  instance.reset();
  return Median(seconds);
}

// Seconds per finished frame of the filter inside OBS, and OBS's own average frame time.
std::pair<double, double> InObs(int frames) {
  test::obs::Runtime& obs = test::obs::Obs();
  std::string error;
  if (!obs.Start(KIV_OBS_MODULE_PATH, &error, kWidth, kHeight, 30)) {
    std::fprintf(stderr, "libobs did not start: %s\n", error.c_str());
    std::exit(1);
  }
  obs_source_t* picture = obs.MakePicture("picture", kWidth, kHeight);
  obs_source_t* filter =
      obs_source_create("kiv_sorvaneth_filter", "Kiv Sorvaneth", nullptr, nullptr);
  obs_source_t* probe = obs.MakeProbe("probe");
  obs_source_filter_add(picture, filter);
  obs_source_filter_add(picture, probe);
  obs.TimeProbes(true);
  obs_set_output_source(0, picture);
  while (static_cast<int>(obs.Probe(probe).seconds.size()) < kWarmup + frames) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const double average = static_cast<double>(obs_get_average_frame_time_ns()) / 1e9;
  obs_set_output_source(0, nullptr);
  std::vector<double> seconds = obs.Probe(probe).seconds;
  seconds.erase(seconds.begin(), seconds.begin() + kWarmup);
  obs_source_filter_remove(picture, probe);
  obs_source_filter_remove(picture, filter);
  obs_source_release(probe);
  obs_source_release(filter);
  obs_source_release(picture);
  obs.Stop();
  return {Median(seconds), average};
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::printf("%dx%d, median of %d finished frames after %d warm-up frames\n", kWidth, kHeight,
              frames, kWarmup);
  const double alone = HostAlone(frames);
  std::printf("plug-in alone in the headless host:  %8.2f ms\n", alone * 1e3);
  const auto [filter, average] = InObs(frames);
  std::printf("filter frame inside OBS:             %8.2f ms\n", filter * 1e3);
  std::printf("OBS's average frame time meanwhile:  %8.2f ms\n", average * 1e3);
  std::printf("filter in OBS / plug-in alone:       %8.3f\n", alone > 0 ? filter / alone : 0.0);
  return 0;
}
