/*
 * Runs the progress dialog on Windows and implements the pause-aware stop check the worker calls.
 * OnInit signals CreatedEvent and starts a 100 ms timer. Each tick reads Total and Completed under
 * the lock and passes them through the bar model, which sends only changes. Cancel pauses the
 * worker while the confirmation is open and restores the earlier pause afterwards. A done message
 * that arrives meanwhile is noted in _endDeferred, and the dialog ends when the box closes.
 */
#ifdef _WIN32
#include "extract/progress_window.h"

#include <commctrl.h>

#include "common/messages.h"
#include "common/text_services.h"

HRESULT CProgressState::CheckStop() {
  for (;;) {
    {
      CCriticalSectionLock hold(Lock);
      // Stop is tested before Pause, so a stop asked for during a pause ends the wait within one
      // 100 ms step.
      if (Stop)
        return E_ABORT;
    }
    {
      CCriticalSectionLock hold(Lock);
      if (!Pause)
        return S_OK;
    }
    // The lock is not held while sleeping, so the window thread can change Pause or Stop in the
    // meantime.
    Sleep(100);
  }
}

CProgressWindow::CProgressWindow() {
  // A plain exception type: the string-carrying standard ones would pull
  // the C++ runtime's string and locale code into the stub.
  if (CreatedEvent.Create(false) != S_OK)
    throw CProgressEventError();
}

CProgressWindow::~CProgressWindow() {
  if (Window() && IsWindow(Window()))
    DestroyWindow(Window());
}

INT_PTR CProgressWindow::Run(const WString &title) {
  _title = title;
  // The bar's window class lives in the common-controls library; make
  // sure it is registered before the template that names it is created.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  return RunModal(MAKEINTRESOURCEW(kProgressDialogId), nullptr);
}

bool CProgressWindow::OnInit() {
  _bar.Reset();
  // Once this is set the worker may post its done message, and the window handle already exists to
  // receive it.
  CreatedEvent.Set();
  _barWindow = GetDlgItem(Window(), kProgressBarId);
  if (IconId >= 0) {
    HICON icon = LoadIconW(g_instanceHandle, MAKEINTRESOURCEW(IconId));
    SendMessageW(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  }
  _timerId = SetTimer(Window(), kProgressTimerId, 100, nullptr);
  SetWindowTextW(Window(), _title.Ptr());
  return true;
}

bool CProgressWindow::OnTimer(WPARAM, LPARAM) {
  {
    CCriticalSectionLock hold(State.Lock);
    // While the confirmation box has the worker paused, the bar and title stay frozen.
    if (State.Pause)
      return true;
  }
  UInt64 total, completed;
  {
    CCriticalSectionLock hold(State.Lock);
    total = State.Total;
    completed = State.Completed;
  }
  UInt32 value = 0;
  if (_bar.UpdateRange(total, &value))
    SendMessageW(_barWindow, PBM_SETRANGE32, 0, (LPARAM)value);
  if (_bar.UpdatePosition(completed, &value))
    SendMessageW(_barWindow, PBM_SETPOS, (WPARAM)value, 0);
  Int32 percent = 0;
  if (_bar.UpdatePercent(completed, total, &percent)) {
    // For example, 37 percent with title "Setup" gives the window text "37% Setup".
    WString text = DecimalText((UInt32)percent);
    text += WTEXT("% ");
    text += _title;
    SetWindowTextW(Window(), text.Ptr());
  }
  return true;
}

bool CProgressWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The !_endDeferred test keeps a repeated done message from running this again once the end is
  // pending. Killing the timer stops further bar updates.
  if (message == kWorkerDoneMessage && !_endDeferred) {
    KillTimer(Window(), _timerId);
    _timerId = 0;
    if (!_inMessageBox) {
      EndDialogWith(0);
      return true;
    }
    // The dialog cannot end while the confirmation box is open, so OnButtonClicked ends it after
    // the box closes.
    _endDeferred = true;
  }
  return CDialogWindow::OnMessage(message, wParam, lParam);
}

bool CProgressWindow::OnButtonClicked(int buttonId, HWND buttonWindow) {
  if (buttonId != IDCANCEL)
    return CDialogWindow::OnButtonClicked(buttonId, buttonWindow);
  bool savedPause;
  {
    CCriticalSectionLock hold(State.Lock);
    // The earlier Pause value is saved, so a click while already paused leaves it paused
    // afterwards.
    savedPause = State.Pause;
  }
  {
    CCriticalSectionLock hold(State.Lock);
    State.Pause = true;
  }
  _inMessageBox = true;
  const int answer = MessageBoxW(Window(), L"Are you sure you want to abort the installation?", L"Abort Install",
                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  _inMessageBox = false;
  {
    CCriticalSectionLock hold(State.Lock);
    State.Pause = savedPause;
  }
  // A Yes answer only requests a stop. The worker returns E_ABORT at its next CheckStop.
  if (answer == IDYES)
    OnCancel();
  // If the worker finished while the box was open, the dialog ends now whatever the answer was.
  if (_endDeferred)
    EndDialogWith(0);
  return true;
}

void CProgressWindow::OnCancel() { State.RequestStop(); }

// Closing returns IDCLOSE, which the caller can tell apart from the 0 returned at worker
// completion.
void CProgressWindow::OnClose() { EndDialogWith(IDCLOSE); }
#endif
