#pragma once
// Wall-clock timing for the ratio benchmarks: each measured side runs several rounds,
// interleaved with the other, and the best round counts, which keeps a one-off stall of
// the machine from deciding the figure.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Pair {
  double measured = 1e300;
  double floor = 1e300;
  double Ratio() const { return measured / floor; }
};

// Runs measured and floor alternately, rounds times each; keeps the best time of each.
inline Pair BestOf(int rounds, const std::function<void()>& measured,
                   const std::function<void()>& floor) {
  Pair best;
  for (int i = 0; i < rounds; ++i) {
    best.measured = std::min(best.measured, Seconds(measured));
    best.floor = std::min(best.floor, Seconds(floor));
  }
  return best;
}

inline int Verdict(const char* name, double ratio, double goal) {
  std::printf("RATIO %s: %.3f (goal <= %.2f) %s\n", name, ratio, goal,
              ratio <= goal ? "met" : "NOT MET");
  return 0;
}

}  // namespace bench
