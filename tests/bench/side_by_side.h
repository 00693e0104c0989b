// Timing for the benchmarks: several functions measured side by side in one run.
#pragma once
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// Seconds per call of each fn: the best of a few rounds, each repeating fn until at least 20 ms
// passed. The functions take turns round by round, so that load from elsewhere on the machine
// falls on all of them alike and their ratios hold.
inline std::vector<double> TimeSideBySide(const std::vector<std::function<void()>> &fns, int rounds = 8)
{
  using clock = std::chrono::steady_clock;
  std::vector<double> best(fns.size(), 1e30);
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < fns.size(); ++k) {
      int calls = 0;
      auto start = clock::now();
      double elapsed;
      do {
        fns[k]();
        ++calls;
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
      } while (elapsed < 0.02);
      best[k] = std::min(best[k], elapsed / calls);
    }
  }
  return best;
}
