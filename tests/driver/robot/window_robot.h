// A window robot for tests: it watches for message boxes (top-level
// windows of class "#32770") of one process, records what each shows and
// presses a chosen button, so that no modal box ever blocks a test. Boxes
// that lack the chosen button get Cancel, No or OK, whichever exists.
//
// The installer's progress dialog is a "#32770" window too, but not a box:
// it ends by itself when the extraction ends. The robot records it apart
// (ProgressDialogs) and leaves it alone unless told which of its buttons
// to press; pressing its Cancel blindly would abort every run it sees.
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
  RECT rect = {};             // screen position when first seen
};

class CWindowRobot {
 public:
  // Watches boxes of `processId` (0: this process) from now on, pressing
  // `button` in each, for at most `timeoutMs`. `progressButton` (0: none)
  // is pressed once in each progress dialog, `progressDelayMs` after it was
  // seen; `boxHoldMs` delays the press in every box. The delays let a
  // script look at a window while it is up.
  CWindowRobot(DWORD processId, int button, DWORD timeoutMs = 60000, int progressButton = 0,
               DWORD progressDelayMs = 0, DWORD boxHoldMs = 0);
  ~CWindowRobot();
  CWindowRobot(const CWindowRobot &) = delete;
  CWindowRobot &operator=(const CWindowRobot &) = delete;

  // Stops watching (after a last look) and returns every box seen.
  std::vector<CBoxRecord> Finish();

  // Watches until the first box has been handled or the time is up.
  bool WaitForBox(DWORD timeoutMs);

  // The progress dialogs seen so far (caption as first seen; `pressed` is
  // the button pressed in it, 0 when it was left alone).
  std::vector<CBoxRecord> ProgressDialogs();
  // Boxes and progress dialogs seen so far, in the order seen, while the
  // robot goes on watching (`progress` tells which list a record is from).
  struct CSighting {
    CBoxRecord record;
    bool progress;
  };
  std::vector<CSighting> Sightings();

 private:
  static DWORD WINAPI ThreadMain(void *self);
  void Watch();
  void HandleBox(HWND box);
  void HandleProgressDialog(HWND dialog);
  void Press(HWND window, int button, DWORD delayMs);

  DWORD _processId;
  int _button;
  DWORD _timeoutMs;
  int _progressButton;
  DWORD _progressDelayMs;
  DWORD _boxHoldMs;
  HANDLE _thread = nullptr;
  HANDLE _stop = nullptr;
  HANDLE _boxSeen = nullptr;
  CRITICAL_SECTION _lock;
  std::vector<CBoxRecord> _boxes;
  std::vector<CBoxRecord> _progressDialogs;
  std::vector<CSighting> _sightings;
  std::vector<HWND> _handled;
};

// Describes one box now (no button pressed); used by the robot and by
// tests that look at a box they opened themselves.
CBoxRecord DescribeBox(HWND box);

// True for a dialog that carries a progress bar (the installer's progress
// dialog), as opposed to a message box.
bool IsProgressDialog(HWND window);
