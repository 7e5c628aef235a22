/*
 * Reduces repeated cost measurements to one cost by taking the median of wall and CPU time
 * separately.
 */
#include "bench/bench_clock.h"

#include <algorithm>

namespace kiv::bench {
namespace {

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // With an even count the two middle values are averaged: {1, 3, 5, 7} gives 4. An empty list
  // gives 0.
  return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

}  // namespace

// Each column's median is taken on its own, so the pair returned may match no single measured
// cost.
Cost MedianCost(const std::vector<Cost>& costs) {
  std::vector<double> wall, cpu;
  for (const Cost& cost : costs) {
    wall.push_back(cost.wall);
    cpu.push_back(cost.cpu);
  }
  return {Median(wall), Median(cpu)};
}

}  // namespace kiv::bench
