// Interleaved comparison rounds for the C++ benchmarks: each round times ours, then the
// reference, so that a change of the machine's load falls on both; the report gives min,
// median and max of both sides and the ratio of the medians.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tamzo::bench {

struct Figures {
  double min = 0, median = 0, max = 0;
};

inline Figures figures_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return {};
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

// Seconds that one call of `work` takes, repeated `repeat` times and divided.
inline double seconds_per_call(const std::function<void()>& work, int repeat) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < repeat; ++i) work();
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / repeat;
}

struct Side {
  std::string name;
  std::function<void()> work;
  std::vector<double> rate;  // `units` per second, one value a round
};

// Runs every side once per round in order, after one warm-up call each; `units` is what one
// call processes (bytes, operations).
inline void run_interleaved(std::vector<Side>& sides, int rounds, int repeat, double units) {
  for (Side& side : sides) side.work();
  for (int round = 0; round < rounds; ++round)
    for (Side& side : sides) side.rate.push_back(units / seconds_per_call(side.work, repeat));
}

// One line per side, then the ratio of the first side's median to each other side's.
inline void print_interleaved(const std::vector<Side>& sides, const char* unit, double scale) {
  for (const Side& side : sides) {
    const Figures f = figures_of(side.rate);
    std::printf("%-32s min %10.2f  median %10.2f  max %10.2f %s  (%zu rounds)\n", side.name.c_str(),
                f.min * scale, f.median * scale, f.max * scale, unit, side.rate.size());
  }
  const double ours = figures_of(sides.front().rate).median;
  for (std::size_t i = 1; i < sides.size(); ++i)
    std::printf("ratio of medians %s / %s: %.3f\n", sides.front().name.c_str(),
                sides[i].name.c_str(), ours / figures_of(sides[i].rate).median);
}

}  // namespace tamzo::bench
