// What the packer tells the user on standard error while it works.
//
// On a terminal one line is redrawn in place (carriage return): the step
// with a spinner and the elapsed time, and while compressing a bar with the
// percentage and megabytes done. A drawing thread redraws ten times a
// second at most, however often the compressors report, so fast progress
// costs no terminal output and slow steps still show that time passes.
// Elsewhere (CI logs, pipes) each step is one plain line: carriage returns
// would only garble a log file. Quiet shows nothing.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/types.h"

enum class EStatusMode { kQuiet, kLines, kTerminal };

// kTerminal when standard error is a terminal, else kLines.
EStatusMode StatusModeForStderr();

class CStatusDisplay {
 public:
  explicit CStatusDisplay(EStatusMode mode) : _mode(mode) {}
  ~CStatusDisplay() { EndStep(); }
  CStatusDisplay(const CStatusDisplay &) = delete;
  CStatusDisplay &operator=(const CStatusDisplay &) = delete;

  // A new step begins (the previous one is finished).
  void Step(const std::string &step);
  // Progress of the current step, from any thread.
  void Progress(UInt64 done, UInt64 total);
  // Finishes the current step's line.
  void EndStep();

 private:
  void DrawLoop();
  void Draw(const char *mark, bool final);

  const EStatusMode _mode;
  std::string _step;
  std::chrono::steady_clock::time_point _start;
  std::atomic<bool> _running{false};
  std::atomic<bool> _haveProgress{false};
  std::atomic<UInt64> _done{0}, _total{0};
  std::thread _drawer;
  size_t _lastWidth = 0;  // of the drawn line, to blank out what a shorter one leaves
};
