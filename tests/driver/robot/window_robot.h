// A window robot for tests: it watches for message boxes (top-level
// windows of class "#32770") of one process, records what each shows and
// presses a chosen button, so that no modal box ever blocks a test. Boxes
// that lack the chosen button get Cancel, No or OK, whichever exists.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct CBoxRecord {
  std::wstring caption;
  std::wstring text;          // the Static control that is not the icon
  // "error", "question", "warning", "information", "" (none), or "other"
  // (also any icon of another process: icon handles are per process).
  std::wstring iconKind;
  bool topmost = false;       // system-modal boxes are topmost
  std::vector<int> buttons;   // control ids of the buttons
  int pressed = 0;
};

class CWindowRobot {
 public:
  // Watches boxes of `processId` (0: this process) from now on, pressing
  // `button` in each, for at most `timeoutMs`.
  CWindowRobot(DWORD processId, int button, DWORD timeoutMs = 60000);
  ~CWindowRobot();
  CWindowRobot(const CWindowRobot &) = delete;
  CWindowRobot &operator=(const CWindowRobot &) = delete;

  // Stops watching (after a last look) and returns every box seen.
  std::vector<CBoxRecord> Finish();

  // Watches until the first box has been handled or the time is up.
  bool WaitForBox(DWORD timeoutMs);

 private:
  static DWORD WINAPI ThreadMain(void *self);
  void Watch();
  void HandleBox(HWND box);

  DWORD _processId;
  int _button;
  DWORD _timeoutMs;
  HANDLE _thread = nullptr;
  HANDLE _stop = nullptr;
  HANDLE _boxSeen = nullptr;
  CRITICAL_SECTION _lock;
  std::vector<CBoxRecord> _boxes;
  std::vector<HWND> _handled;
};

// Describes one box now (no button pressed); used by the robot and by
// tests that look at a box they opened themselves.
CBoxRecord DescribeBox(HWND box);
