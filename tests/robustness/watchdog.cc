/*
 * Aborts the process when one armed case outlives the limit. A background thread, started last in
 * the constructor once the mutex, flags and label exist, waits on the condition variable while
 * disarmed and otherwise until the deadline. Arm bumps a generation so re-arming restarts the
 * clock, Disarm clears the flag, and the destructor sets the stop flag and joins.
 */
#include "robustness/watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace NRobust {

CWatchdog::CWatchdog(std::chrono::seconds limit) : _limit(limit), _thread([this] { Watch(); }) {}

CWatchdog::~CWatchdog() {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _stop = true;
  }
  _changed.notify_all();
  _thread.join();
}

void CWatchdog::Arm(const std::string &label) {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _armed = true;
    _generation++;
    _label = label;
  }
  _changed.notify_all();
}

void CWatchdog::Disarm() {
  std::lock_guard<std::mutex> lock(_mutex);
  _armed = false;
}

void CWatchdog::Watch() {
  std::unique_lock<std::mutex> lock(_mutex);
  while (!_stop) {
    if (!_armed) {
      _changed.wait(lock);
      continue;
    }
    const unsigned long generation = _generation;
    const auto deadline = std::chrono::steady_clock::now() + _limit;
    _changed.wait_until(lock, deadline, [&] { return _stop || !_armed || _generation != generation; });
    if (!_stop && _armed && _generation == generation && std::chrono::steady_clock::now() >= deadline) {
      std::fprintf(stderr, "hang: %s took more than %lld s\n", _label.c_str(), (long long)_limit.count());
      std::fflush(stderr);
      std::abort();
    }
  }
}

}  // namespace NRobust
