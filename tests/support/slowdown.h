// How slow the machine is now, for every bound on a wait in the tests: the
// one reader of it, shared by morvtest::WaitFor and the window driver's
// UiDriver::WaitFor (header-only, so the driver, which links no test
// support, reads the same).
#pragma once
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace morvtest {

// How many times slower than a quiet one this machine runs now, at least 1:
// the number in the file MORV_TEST_SLOWDOWN_FILE names (in this program's
// own path form), which the test runner keeps current from the machine's
// load while the program runs (read at most once a second), else
// MORV_TEST_SLOWDOWN, set as the program starts.
inline double Slowdown() {
  static const double atStart = [] {
    const char* set = std::getenv("MORV_TEST_SLOWDOWN");
    const double f = set ? std::atof(set) : 1.0;
    return f > 1.0 ? f : 1.0;
  }();
  static const char* const follow = std::getenv("MORV_TEST_SLOWDOWN_FILE");
  if (!follow || !*follow) return atStart;
  static std::mutex lock;
  static double current = atStart;
  static std::chrono::steady_clock::time_point read;
  static bool once = false;
  std::lock_guard<std::mutex> hold(lock);
  const auto now = std::chrono::steady_clock::now();
  if (!once || now - read >= std::chrono::seconds(1)) {
    once = true;
    read = now;
    // A file being replaced may be missing for a moment: the last value holds.
    std::ifstream in(follow);
    double f = 0;
    if (in >> f) current = f > 1.0 ? f : 1.0;
  }
  return current;
}

// A bound on a wait for a condition: Ms milliseconds, already generous for a
// quiet machine, stretched by Slowdown() as it is now.
inline long long Patient(long long Ms) { return static_cast<long long>(static_cast<double>(Ms) * Slowdown()); }

}  // namespace morvtest
