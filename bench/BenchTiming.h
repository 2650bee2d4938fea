#pragma once
// Wall-clock timing for the benchmarks. Each measured side runs several rounds (when two
// sides are compared, interleaved with each other), and every figure is taken from whole
// rounds: mostly the best round of each side (BestOf), which keeps a one-off stall of the
// machine from deciding the figure; run_bench and install_bench take the mean of the middle
// half of the ratios of rounds timed one right after the other (their headers say why).
// The minimum, median and maximum of the rounds are printed so that the spread can be seen.
// A benchmark exits with 1 when it misses a goal (collect the Verdict results and return
// them from main).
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

// The times of one side's rounds, in seconds.
class Rounds {
 public:
  void Add(double seconds) { times_.push_back(seconds); }
  bool Empty() const { return times_.empty(); }
  std::size_t Count() const { return times_.size(); }
  double Min() const { return Empty() ? 0 : *std::min_element(times_.begin(), times_.end()); }
  double Max() const { return Empty() ? 0 : *std::max_element(times_.begin(), times_.end()); }
  double Mean() const {
    double sum = 0;
    for (const double t : times_) sum += t;
    return Empty() ? 0 : sum / static_cast<double>(times_.size());
  }
  // The mean of the middle half, the quarters at either end left out (all of them when
  // there are fewer than four).
  double MiddleMean() const {
    if (Empty()) return 0;
    std::vector<double> t = times_;
    std::sort(t.begin(), t.end());
    const std::size_t cut = t.size() / 4;
    double sum = 0;
    for (std::size_t i = cut; i < t.size() - cut; ++i) sum += t[i];
    return sum / static_cast<double>(t.size() - 2 * cut);
  }
  const std::vector<double>& Values() const { return times_; }
  double Median() const {
    if (Empty()) return 0;
    std::vector<double> t = times_;
    std::sort(t.begin(), t.end());
    const std::size_t n = t.size();
    return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
  }

 private:
  std::vector<double> times_;
};

// "name: min 1.2 ms, median 1.4 ms, max 2.0 ms (9 rounds)"
inline void PrintRounds(const char* name, const Rounds& r) {
  std::printf("%s: min %.1f ms, median %.1f ms, max %.1f ms (%zu rounds)\n", name,
              r.Min() * 1000, r.Median() * 1000, r.Max() * 1000, r.Count());
}

struct Pair {
  double measured = 1e300;  // best round of each side
  double floor = 1e300;
  Rounds measuredRounds, floorRounds;
  double Ratio() const { return measured / floor; }
};

// Runs measured and floor alternately, rounds times each.
inline Pair BestOf(int rounds, const std::function<void()>& measured,
                   const std::function<void()>& floor) {
  Pair best;
  for (int i = 0; i < rounds; ++i) {
    best.measuredRounds.Add(Seconds(measured));
    best.floorRounds.Add(Seconds(floor));
  }
  best.measured = best.measuredRounds.Min();
  best.floor = best.floorRounds.Min();
  return best;
}

// Prints the figure against its goal; answers the exit code: 0 met, 1 missed.
inline int Verdict(const char* name, double value, double goal) {
  const bool met = value <= goal;
  std::printf("GOAL %s: %.3f (goal <= %.2f) %s\n", name, value, goal, met ? "met" : "NOT MET");
  return met ? 0 : 1;
}

}  // namespace bench
