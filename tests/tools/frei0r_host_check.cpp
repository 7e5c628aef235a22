// A frei0r host of our own for what the real clients cannot show: threads, sizes, bad
// values, and the life cycle of kiv_sorvaneth.so loaded as ffmpeg, MLT and GStreamer load it.
//
//   kiv_frei0r_host_check loop FILTER.so CYCLES     construct, draw a frame, destruct, CYCLES
//                                                   times; prints the heap and thread figures
//   kiv_frei0r_host_check threads FILTER.so         two instances of different sizes drawn
//                                                   at once from two threads, against the same
//                                                   frames drawn one after the other on this one
//   kiv_frei0r_host_check size FILTER.so W H        one frame of W x H drawn as one strip, the
//                                                   picture around it transparent; prints how
//                                                   long it took and the peak memory
//   kiv_frei0r_host_check passes FILTER.so W H      one frame of W x H passed through unchanged
//   kiv_frei0r_host_check values FILTER.so          NaN, infinities and bad labels: what
//                                                   the filter keeps, and the frame it draws
//   kiv_frei0r_host_check restart FILTER.so         an instance played, then played again
//                                                   from the start and from later, against
//                                                   fresh instances there
//   kiv_frei0r_host_check names FILTER.so PLUGIN.so  the frei0r parameters' names against the
//                                                   display names PLUGIN.so gives an instance
//
// Exit codes: 0 done, 1 a check failed, 2 bad arguments or the filter does not load.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <frei0r.h>
}

#include "tools/ffglhost/gl_context.h"
#include "tools/ffglhost/plugin_instance.h"
#include "tools/ffglhost/plugin_library.h"

namespace {

struct Filter {
  int (*init)();
  void (*deinit)();
  void (*pluginInfo)(f0r_plugin_info_t*);
  void (*paramInfo)(f0r_param_info_t*, int);
  f0r_instance_t (*construct)(unsigned, unsigned);
  void (*destruct)(f0r_instance_t);
  void (*setParam)(f0r_instance_t, f0r_param_t, int);
  void (*getParam)(f0r_instance_t, f0r_param_t, int);
  void (*update)(f0r_instance_t, double, const std::uint32_t*, std::uint32_t*);
};

bool Load(const char* path, Filter* filter) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return false;
  }
  auto get = [&](const char* name) { return dlsym(handle, name); };
  filter->init = reinterpret_cast<decltype(filter->init)>(get("f0r_init"));
  filter->deinit = reinterpret_cast<decltype(filter->deinit)>(get("f0r_deinit"));
  filter->pluginInfo = reinterpret_cast<decltype(filter->pluginInfo)>(get("f0r_get_plugin_info"));
  filter->paramInfo = reinterpret_cast<decltype(filter->paramInfo)>(get("f0r_get_param_info"));
  filter->construct = reinterpret_cast<decltype(filter->construct)>(get("f0r_construct"));
  filter->destruct = reinterpret_cast<decltype(filter->destruct)>(get("f0r_destruct"));
  filter->setParam = reinterpret_cast<decltype(filter->setParam)>(get("f0r_set_param_value"));
  filter->getParam = reinterpret_cast<decltype(filter->getParam)>(get("f0r_get_param_value"));
  filter->update = reinterpret_cast<decltype(filter->update)>(get("f0r_update"));
  return filter->init && filter->deinit && filter->pluginInfo && filter->paramInfo &&
         filter->construct && filter->destruct && filter->setParam && filter->getParam &&
         filter->update;
}

// A subject that moves with `frame` (an opaque patterned box on transparency), so the
// effect's mask, physics and debris have something to follow.
std::vector<std::uint32_t> Picture(int width, int height, int frame) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0u);
  const int left = (width / 8 + frame * std::max(1, width / 24)) % std::max(1, width);
  for (int y = height / 4; y < height - height / 4; ++y) {
    for (int x = left; x < std::min(width, left + std::max(1, width / 3)); ++x) {
      const std::uint32_t r = static_cast<std::uint32_t>((x * 255) / std::max(1, width - 1));
      const std::uint32_t g = static_cast<std::uint32_t>((y * 255) / std::max(1, height - 1));
      const std::uint32_t b = ((x / 8 + y / 8) % 2) * 200u;
      pixels[static_cast<std::size_t>(y) * width + x] = r | g << 8 | b << 16 | 0xFF000000u;
    }
  }
  if (width * height == 1) pixels[0] = 0xFF336699u;
  return pixels;
}

// Frames first .. first+count-1 of an instance at 25 fps; the last one drawn.
std::vector<std::uint32_t> Draw(const Filter& filter, f0r_instance_t instance, int width,
                                int height, int count, int first = 0) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  for (int frame = first; frame < first + count; ++frame) {
    const std::vector<std::uint32_t> in = Picture(width, height, frame);
    filter.update(instance, frame / 25.0, in.data(), out.data());
  }
  return out;
}

int ParameterIndex(const Filter& filter, const char* name) {
  f0r_plugin_info_t info;
  filter.pluginInfo(&info);
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t param;
    filter.paramInfo(&param, i);
    if (std::strcmp(param.name, name) == 0) return i;
  }
  return -1;
}

// The filter's render threads, by the name it gives them.
long RenderThreads() {
  long count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "kiv_sorvaneth") ++count;
  }
  return count;
}

double ResidentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

int Loop(const Filter& filter, int cycles) {
  filter.init();
  int failures = 0;
  double afterFirst = 0.0, afterHalf = 0.0;
  long leftBehind = 0;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    f0r_instance_t instance = filter.construct(64, 36);
    Draw(filter, instance, 64, 36, 1);
    if (RenderThreads() != 1) {
      std::printf("FAIL: %ld render threads while one instance draws\n", RenderThreads());
      ++failures;
    }
    filter.destruct(instance);
    leftBehind = std::max(leftBehind, RenderThreads());
    if (cycle == 0) afterFirst = ResidentMegabytes();
    if (cycle == cycles / 2 - 1) afterHalf = ResidentMegabytes();
  }
  const double afterAll = ResidentMegabytes();
  // The driver's caches fill during the first cycles; what the second half adds is a leak.
  std::printf(
      "resident after 1 cycle %.1f MB, after %d %.1f MB, after %d %.1f MB: %.1f kB a "
      "cycle over the second half\n",
      afterFirst, cycles / 2, afterHalf, cycles, afterAll,
      (afterAll - afterHalf) * 1024.0 / std::max(1, cycles - cycles / 2));
  if (leftBehind > 0) {
    std::printf("FAIL: f0r_destruct left %ld render threads running\n", leftBehind);
    ++failures;
  }
  // MLT calls f0r_deinit before it destroys its instances: nothing may run after it.
  f0r_instance_t late = filter.construct(64, 36);
  Draw(filter, late, 64, 36, 1);
  filter.deinit();
  const long afterDeinit = RenderThreads();
  filter.destruct(late);
  std::printf("render threads after f0r_deinit with an instance left: %ld\n", afterDeinit);
  if (afterDeinit > 0) {
    std::printf("FAIL: f0r_deinit left a render thread running\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
int Threads(const Filter& filter) {
  filter.init();
  const int show = ParameterIndex(filter, "Show");
  struct Job {
    int width, height;
    f0r_instance_t instance;
    std::vector<std::uint32_t> result;
  };
  auto make = [&](int width, int height) {
    Job job{width, height, filter.construct(width, height), {}};
    double one = 1.0;
    filter.setParam(job.instance, &one, show);
    return job;
  };
  // Made here, drawn on threads of their own, at once.
  Job a = make(96, 54), b = make(64, 64);
  std::thread ta([&] { a.result = Draw(filter, a.instance, a.width, a.height, 4); });
  std::thread tb([&] { b.result = Draw(filter, b.instance, b.width, b.height, 4); });
  ta.join();
  tb.join();
  Job a2 = make(96, 54), b2 = make(64, 64);
  a2.result = Draw(filter, a2.instance, a2.width, a2.height, 4);
  b2.result = Draw(filter, b2.instance, b2.width, b2.height, 4);
  int failures = 0;
  for (const auto& [one, other, name] :
       {std::tuple{&a, &a2, "96x54"}, std::tuple{&b, &b2, "64x64"}}) {
    if (one->result != other->result) {
      std::printf(
          "FAIL: %s drawn on a thread of its own beside another differs from it drawn "
          "alone\n",
          name);
      ++failures;
    }
    if (one->result == Picture(one->width, one->height, 3)) {
      std::printf("FAIL: %s passed through; the effect did not run\n", name);
      ++failures;
    }
  }
  for (Job* job : {&a, &b, &a2, &b2}) filter.destruct(job->instance);
  filter.deinit();
  std::printf("two instances on two threads: %s\n", failures == 0 ? "same frames" : "differ");
  return failures == 0 ? 0 : 1;
}

double PeakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0.0;
}

// One opaque frame drawn as a single straight strip that neither slides nor flickers
// (Strips 1, Tear 0, Slide 0, Show 1). That strip spans about 0.16 .. 0.83 of the height
// and 0.02 .. 0.98 of the width and the picture around it is transparent: so the bands
// at the top and bottom and the columns at the sides must come out transparent black, the
// middle opaque. A frame passed through keeps the opaque input everywhere, and one read
// back short keeps the marker the output was filled with. A 1x1 frame is only checked for
// being written.
int Size(const Filter& filter, int width, int height) {
  filter.init();
  f0r_instance_t instance =
      filter.construct(static_cast<unsigned>(width), static_cast<unsigned>(height));
  for (const auto& [name, value] : {std::pair{"Strips", 0.0}, std::pair{"Tear", 0.0},
                                    std::pair{"Slide", 0.0}, std::pair{"Show", 1.0}}) {
    double frei0rValue = value;
    filter.setParam(instance, &frei0rValue, ParameterIndex(filter, name));
  }
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<std::uint32_t> in(count), out(count, 0x5A5A5A5Au);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      in[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint32_t>(40 + (x * 200) / width) | 160u << 8 |
          static_cast<std::uint32_t>(40 + (y * 200) / height) << 16 | 0xFF000000u;
    }
  }
  const auto start = std::chrono::steady_clock::now();
  filter.update(instance, 0.0, in.data(), out.data());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  filter.destruct(instance);
  filter.deinit();
  std::printf("%dx%d: one frame (set-up included) took %.1f s; peak resident %.0f MB\n", width,
              height, seconds, PeakResidentMegabytes());

  int failures = 0;
  auto expect = [&](bool ok, const char* what) {
    if (!ok) {
      std::printf("FAIL: %dx%d: %s\n", width, height, what);
      ++failures;
    }
  };
  long unwritten = 0, colourUnderZero = 0;
  for (std::uint32_t pixel : out) {
    unwritten += pixel == 0x5A5A5A5Au;
    colourUnderZero += (pixel >> 24) == 0 && (pixel & 0xFFFFFFu) != 0;
  }
  expect(unwritten == 0, "part of the frame was not written");
  expect(colourUnderZero == 0, "colour under alpha 0");
  if (width >= 64 && height >= 36) {
    // Height as the effect sees it: 0 at the bottom row, 1 at the top.
    auto up = [&](int y) { return 1.0 - (y + 0.5) / height; };
    auto across = [&](int x) { return (x + 0.5) / width; };
    long clear = 0, clearWanted = 0, opaque = 0, opaqueWanted = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t pixel = out[static_cast<std::size_t>(y) * width + x];
        const double v = up(y), u = across(x);
        if (v < 0.12 || v > 0.92 || u < 0.01 || u > 0.99) {
          ++clearWanted;
          clear += pixel == 0u;
        } else if (v > 0.3 && v < 0.7 && u > 0.05 && u < 0.95) {
          ++opaqueWanted;
          opaque += (pixel >> 24) == 0xFFu;
        }
      }
    }
    expect(clear == clearWanted, "the picture around the strip is not transparent black");
    expect(opaque == opaqueWanted, "the strip's middle is not opaque");
    std::printf("%dx%d: %ld of %ld pixels around the strip transparent, %ld of %ld inside opaque\n",
                width, height, clear, clearWanted, opaque, opaqueWanted);
  }
  return failures == 0 ? 0 : 1;
}

// A size the filter cannot draw: the frame passes through unchanged, without a crash.
int PassesThrough(const Filter& filter, int width, int height) {
  filter.init();
  f0r_instance_t instance =
      filter.construct(static_cast<unsigned>(width), static_cast<unsigned>(height));
  const std::vector<std::uint32_t> in = Picture(width, height, 0);
  std::vector<std::uint32_t> out(in.size(), 0x5A5A5A5Au);
  filter.update(instance, 0.0, in.data(), out.data());
  filter.destruct(instance);
  filter.deinit();
  const bool same = out == in;
  std::printf("%dx%d: %s\n", width, height, same ? "passed through" : "FAIL: not passed through");
  return same ? 0 : 1;
}

int Values(const Filter& filter) {
  filter.init();
  const int tear = ParameterIndex(filter, "Tear"), material = ParameterIndex(filter, "Material");
  const int show = ParameterIndex(filter, "Show");
  if (tear < 0 || material < 0 || show < 0) {
    std::printf("FAIL: the parameters Tear, Material and Show are not all there\n");
    return 1;
  }
  int failures = 0;
  auto expectDouble = [&](f0r_instance_t instance, int index, double expected, const char* what) {
    double value = -1.0;
    filter.getParam(instance, &value, index);
    if (value != expected) {
      std::printf("FAIL: after %s the value reads %g, not %g\n", what, value, expected);
      ++failures;
    }
  };
  auto expectText = [&](f0r_instance_t instance, int index, const char* expected,
                        const char* what) {
    char* value = nullptr;
    filter.getParam(instance, &value, index);
    if (value == nullptr || std::strcmp(value, expected) != 0) {
      std::printf("FAIL: after %s the option reads '%s', not '%s'\n", what,
                  value ? value : "(null)", expected);
      ++failures;
    }
  };
  f0r_instance_t bad = filter.construct(64, 36);
  f0r_instance_t good = filter.construct(64, 36);
  double value = 0.25;
  for (f0r_instance_t instance : {bad, good}) filter.setParam(instance, &value, tear);
  value = std::nan("");
  filter.setParam(bad, &value, tear);
  expectDouble(bad, tear, 0.25, "NaN");
  value = 1.0;
  filter.setParam(good, &value, show);
  value = HUGE_VAL;
  filter.setParam(bad, &value, show);
  expectDouble(bad, show, 1.0, "+infinity");
  for (const char* text : {"Leaf Paper", "sparks", "4"}) {
    char* label = const_cast<char*>(text);
    filter.setParam(bad, &label, material);
  }
  expectText(bad, material, "Leaf Paper", "the index 4");
  char* leaf = const_cast<char*>("Leaf Paper");
  filter.setParam(good, &leaf, material);
  for (const char* text : {"Stone", "12", "-1", "1.5", "nan", ""}) {
    char* label = const_cast<char*>(text);
    filter.setParam(bad, &label, material);
  }
  char* none = nullptr;
  filter.setParam(bad, &none, material);
  expectText(bad, material, "Leaf Paper", "unknown labels and indices");
  // Indices past the table are ignored, not sent on.
  value = 0.5;
  filter.setParam(bad, &value, 1000);
  filter.setParam(bad, &value, -1);
  if (Draw(filter, bad, 64, 36, 3) != Draw(filter, good, 64, 36, 3)) {
    std::printf("FAIL: the frame after the bad values differs from the one with the values kept\n");
    ++failures;
  }
  filter.destruct(bad);
  filter.destruct(good);
  filter.deinit();
  std::printf("bad values: %s\n", failures == 0 ? "kept out" : "got through");
  return failures == 0 ? 0 : 1;
}

// History carried from frame to frame starts afresh when time jumps, as in a new instance.
int Restart(const Filter& filter) {
  filter.init();
  const int material = ParameterIndex(filter, "Material");
  auto make = [&] {
    f0r_instance_t instance = filter.construct(96, 54);
    char* sparks = const_cast<char*>("Sparks");
    filter.setParam(instance, &sparks, material);
    return instance;
  };
  int failures = 0;
  auto expect = [&](bool same, const char* what) {
    if (!same) {
      std::printf("FAIL: %s\n", what);
      ++failures;
    }
  };
  f0r_instance_t played = make(), fresh = make();
  const std::vector<std::uint32_t> firstPass = Draw(filter, played, 96, 54, 6);
  expect(Draw(filter, played, 96, 54, 6) == firstPass,
         "played again from the start, the frames are not the first pass's");
  expect(Draw(filter, played, 96, 54, 3, 40) == Draw(filter, fresh, 96, 54, 3, 40),
         "after a jump ahead the frames are not a fresh instance's from there");
  // A step of a few dropped frames carries on: the history shows in the frame.
  f0r_instance_t stepped = make(), cold = make();
  Draw(filter, stepped, 96, 54, 6);
  expect(Draw(filter, stepped, 96, 54, 1, 8) != Draw(filter, cold, 96, 54, 1, 8),
         "after two dropped frames the history was dropped too");
  for (f0r_instance_t instance : {played, fresh, stepped, cold}) filter.destruct(instance);
  filter.deinit();
  std::printf("restarts: %s\n", failures == 0 ? "as a fresh instance" : "wrong");
  return failures == 0 ? 0 : 1;
}

// Asked of an instance through the host library, as an FFGL host asks; the filter has no
// instance of its own to ask when a frei0r host lists the parameters.
std::vector<std::string> PluginDisplayNames(const char* pluginPath) {
  std::string error;
  const auto context = kiv::host::GlContext::CreateHeadless(&error);
  const auto library = context ? kiv::host::PluginLibrary::Load(pluginPath, &error) : nullptr;
  const auto instance =
      library ? kiv::host::PluginInstance::Create(*library, 64, 36, &error) : nullptr;
  std::vector<std::string> names;
  if (!instance) {
    std::printf("FAIL: no instance of %s to ask: %s\n", pluginPath, error.c_str());
    return names;
  }
  for (const auto& info : library->Parameters(instance->Handle())) {
    if (info.type == ffgl::kTypeStandard || info.type == ffgl::kTypeOption) {
      names.push_back(info.displayName);
    }
  }
  return names;
}

int Names(const Filter& filter, const char* pluginPath) {
  const std::vector<std::string> shown = PluginDisplayNames(pluginPath);
  if (shown.empty()) return 1;
  filter.init();
  f0r_plugin_info_t plugin;
  filter.pluginInfo(&plugin);
  int failures = 0;
  if (plugin.num_params != static_cast<int>(shown.size())) {
    std::printf("FAIL: the filter has %d parameters, the plug-in %zu\n", plugin.num_params,
                shown.size());
    ++failures;
  }
  for (int i = 0; i < std::min(plugin.num_params, static_cast<int>(shown.size())); ++i) {
    f0r_param_info_t param;
    filter.paramInfo(&param, i);
    if (shown[static_cast<std::size_t>(i)] != param.name) {
      std::printf("FAIL: parameter %d is '%s' in the filter, '%s' in the plug-in\n", i, param.name,
                  shown[static_cast<std::size_t>(i)].c_str());
      ++failures;
    }
  }
  filter.deinit();
  std::printf("parameter names: %zu %s\n", shown.size(),
              failures == 0 ? "as the plug-in shows them" : "differ");
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: kiv_frei0r_host_check loop|threads|size|passes|values|restart|names "
                 "FILTER.so ...\n");
    return 2;
  }
  const std::string command = argv[1];
  Filter filter{};
  if (!Load(argv[2], &filter)) return 2;
  if (command == "loop" && argc == 4) return Loop(filter, std::atoi(argv[3]));
  if (command == "threads" && argc == 3) return Threads(filter);
  if (command == "size" && argc == 5) return Size(filter, std::atoi(argv[3]), std::atoi(argv[4]));
  if (command == "passes" && argc == 5) {
    return PassesThrough(filter, std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (command == "values" && argc == 3) return Values(filter);
  if (command == "restart" && argc == 3) return Restart(filter);
  if (command == "names" && argc == 4) return Names(filter, argv[3]);
  std::fprintf(stderr, "kiv_frei0r_host_check: bad arguments\n");
  return 2;
}
