#pragma once
// The benchmarks' stopwatch.
#include <chrono>

// Seconds since start, as a fraction.
inline double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
