// Ends the test process with the name of the running case when one case
// takes far longer than any decode of these small archives can: a hang in
// the handler shows up as the damaged input that caused it rather than as
// a whole-suite timeout.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace NRobust {

class CWatchdog {
 public:
  explicit CWatchdog(std::chrono::seconds limit);
  ~CWatchdog();
  void Arm(const std::string &label);
  void Disarm();

 private:
  void Watch();

  std::chrono::seconds _limit;
  std::mutex _mutex;
  std::condition_variable _changed;
  bool _armed = false;
  bool _stop = false;
  unsigned long _generation = 0;
  std::string _label;
  std::thread _thread;
};

}  // namespace NRobust
