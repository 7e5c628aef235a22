#pragma once
// What a piece of GL work costs: wall time, and the CPU time of the whole process. On a
// software rasteriser the GPU's work is the process's CPU time, which other programs on the
// machine disturb far less than the wall clock.
#include <ctime>
#include <vector>

#include "platform/gl.h"

namespace kiv::bench {

struct Cost {
  double wall = 0.0;  // milliseconds
  double cpu = 0.0;   // milliseconds of CPU, all threads of the process
};

inline double ProcessCpuMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

inline double WallMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// `work` with the GL queue empty before and drained after.
template <typename Work>
Cost Measure(Work&& work) {
  glFinish();
  const double wall = WallMilliseconds();
  const double cpu = ProcessCpuMilliseconds();
  work();
  glFinish();
  return {WallMilliseconds() - wall, ProcessCpuMilliseconds() - cpu};
}

// Each of wall and CPU time on its own.
Cost MedianCost(const std::vector<Cost>& costs);

}  // namespace kiv::bench
