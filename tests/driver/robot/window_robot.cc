/*
 * Runs a watcher thread that, until stopped or timed out, lists the visible dialog-class top-level
 * windows of one process, describes each new one through messages with a timeout, picks a button
 * and posts a click or a close to it. Each window is handled once, since its handle goes into
 * _handled, which only the watcher thread touches. Records go into _boxes or _progressDialogs and
 * into _sightings under _lock, so Finish, ProgressDialogs and Sightings can copy them from other
 * threads. The destructor runs Finish before it releases the events and the lock.
 */
#include "robot/window_robot.h"

#include <algorithm>

namespace {

// Between scans the watcher waits on _stop this long, so a new box is noticed within about 20 ms
// plus the time spent on boxes before it.
const DWORD kPollMs = 20;

// Messages to the box wait this long for its thread: the first box of a
// process can take seconds to come up under Wine; a timeout only keeps a
// dead owner from blocking the robot forever.
const UINT kMessageTimeoutMs = 15000;

std::wstring WindowText(HWND window) {
  wchar_t buffer[1024];
  DWORD_PTR length = 0;
  // WM_GETTEXT gets the buffer size with the terminator included, so at most 1023 characters come
  // back; `length` is the count copied, and a timeout or failure gives an empty string.
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, (LPARAM)buffer, SMTO_NORMAL, kMessageTimeoutMs, &length))
    return std::wstring();
  return std::wstring(buffer, (size_t)length);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64];
  const int n = GetClassNameW(window, name, 64);
  return std::wstring(name, n > 0 ? (size_t)n : 0);
}

std::wstring IconKindOf(HWND iconControl) {
  DWORD_PTR icon = 0;
  // No icon set and no answer in time both leave `icon` at 0 and give the empty kind.
  SendMessageTimeoutW(iconControl, STM_GETICON, 0, 0, SMTO_NORMAL, kMessageTimeoutMs, &icon);
  if (!icon)
    return L"";
  struct {
    LPCWSTR id;
    const wchar_t *name;
  } const kinds[] = {{IDI_HAND, L"error"}, {IDI_QUESTION, L"question"}, {IDI_EXCLAMATION, L"warning"},
                     {IDI_ASTERISK, L"information"}};
  // Compares with the shared system icons as loaded in this process; a handle equal to none of
  // them gives "other".
  for (const auto &k : kinds)
    if ((HICON)icon == LoadIconW(nullptr, k.id))
      return k.name;
  return L"other";
}

struct CSearch {
  DWORD processId;
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBoxes(HWND window, LPARAM param) {
  CSearch *search = reinterpret_cast<CSearch *>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->processId && IsWindowVisible(window) && ClassOf(window) == L"#32770")
    search->boxes.push_back(window);
  return TRUE;
}

BOOL CALLBACK FindProgressBar(HWND child, LPARAM param) {
  if (ClassOf(child) == L"msctls_progress32") {
    *reinterpret_cast<bool *>(param) = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool IsProgressDialog(HWND window) {
  bool found = false;
  // EnumChildWindows also visits grandchildren, so a progress bar nested deeper still counts.
  EnumChildWindows(window, FindProgressBar, reinterpret_cast<LPARAM>(&found));
  return found;
}

CBoxRecord DescribeBox(HWND box) {
  // A round trip through the box's thread first: once it answers, the box
  // has finished its initialisation and holds its texts.
  DWORD_PTR unused = 0;
  SendMessageTimeoutW(box, WM_NULL, 0, 0, SMTO_NORMAL, kMessageTimeoutMs, &unused);
  CBoxRecord record;
  record.caption = WindowText(box);
  GetWindowRect(box, &record.rect);
  record.topmost = (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  // Children come in z-order, so `buttons` keeps that order; a Yes/No box gives {IDYES, IDNO}.
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring cls = ClassOf(child);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    // Only the first Static that is not an icon becomes the text; later labels are ignored.
    if (cls == L"Static") {
      if ((style & SS_TYPEMASK) == SS_ICON)
        record.iconKind = IconKindOf(child);
      else if (record.text.empty())
        record.text = WindowText(child);
    } else if (cls == L"Button") {
      record.buttons.push_back(GetDlgCtrlID(child));
    }
  }
  return record;
}

// The thread is created last, once the events and the lock it uses exist.
CWindowRobot::CWindowRobot(DWORD processId, int button, DWORD timeoutMs, int progressButton, DWORD progressDelayMs,
                           DWORD boxHoldMs)
    : _processId(processId ? processId : GetCurrentProcessId()),
      _button(button),
      _timeoutMs(timeoutMs),
      _progressButton(progressButton),
      _progressDelayMs(progressDelayMs),
      _boxHoldMs(boxHoldMs) {
  InitializeCriticalSection(&_lock);
  _stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  _boxSeen = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  _thread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
}

CWindowRobot::~CWindowRobot() {
  Finish();
  CloseHandle(_stop);
  CloseHandle(_boxSeen);
  DeleteCriticalSection(&_lock);
}

// Safe to call again: only the first call stops and joins the thread, later calls copy the boxes
// once more. Progress dialogs are not in the returned list.
std::vector<CBoxRecord> CWindowRobot::Finish() {
  if (_thread) {
    SetEvent(_stop);
    WaitForSingleObject(_thread, INFINITE);
    CloseHandle(_thread);
    _thread = nullptr;
  }
  EnterCriticalSection(&_lock);
  std::vector<CBoxRecord> boxes = _boxes;
  LeaveCriticalSection(&_lock);
  return boxes;
}

// _boxSeen is manual-reset and only HandleBox sets it, so after the first box every call returns
// true at once; progress dialogs never set it.
bool CWindowRobot::WaitForBox(DWORD timeoutMs) { return WaitForSingleObject(_boxSeen, timeoutMs) == WAIT_OBJECT_0; }

std::vector<CBoxRecord> CWindowRobot::ProgressDialogs() {
  EnterCriticalSection(&_lock);
  std::vector<CBoxRecord> dialogs = _progressDialogs;
  LeaveCriticalSection(&_lock);
  return dialogs;
}

std::vector<CWindowRobot::CSighting> CWindowRobot::Sightings() {
  EnterCriticalSection(&_lock);
  std::vector<CSighting> sightings = _sightings;
  LeaveCriticalSection(&_lock);
  return sightings;
}

DWORD WINAPI CWindowRobot::ThreadMain(void *self) {
  static_cast<CWindowRobot *>(self)->Watch();
  return 0;
}

void CWindowRobot::Watch() {
  const DWORD start = GetTickCount();
  for (;;) {
    // The wait doubles as the poll delay; once _stop is set the scan below still runs one last
    // time.
    const bool stopping = WaitForSingleObject(_stop, kPollMs) == WAIT_OBJECT_0;
    CSearch search{_processId, {}};
    EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&search));
    for (HWND box : search.boxes) {
      if (std::find(_handled.begin(), _handled.end(), box) != _handled.end())
        continue;
      if (IsProgressDialog(box))
        HandleProgressDialog(box);
      else
        HandleBox(box);
    }
    if (stopping || GetTickCount() - start > _timeoutMs)
      return;
  }
}

void CWindowRobot::HandleBox(HWND box) {
  CBoxRecord record = DescribeBox(box);
  int press = 0;
  // The requested button wins when present, else the first of Cancel, No, OK. Example: _button
  // IDYES on an OK-only box presses IDOK; with none of them press stays 0 and Press sends
  // WM_CLOSE.
  for (int candidate : {_button, IDCANCEL, IDNO, IDOK})
    if (std::find(record.buttons.begin(), record.buttons.end(), candidate) != record.buttons.end()) {
      press = candidate;
      break;
    }
  record.pressed = press;
  _handled.push_back(box);
  // Published before the hold, so Sightings shows the box while it is still up.
  EnterCriticalSection(&_lock);
  _boxes.push_back(record);
  _sightings.push_back({record, false});
  LeaveCriticalSection(&_lock);
  Press(box, press, _boxHoldMs);
  SetEvent(_boxSeen);
}

void CWindowRobot::HandleProgressDialog(HWND dialog) {
  CBoxRecord record = DescribeBox(dialog);
  if (_progressButton && std::find(record.buttons.begin(), record.buttons.end(), _progressButton) != record.buttons.end())
    record.pressed = _progressButton;
  _handled.push_back(dialog);
  EnterCriticalSection(&_lock);
  _progressDialogs.push_back(record);
  _sightings.push_back({record, true});
  LeaveCriticalSection(&_lock);
  if (record.pressed)
    Press(dialog, record.pressed, _progressDelayMs);
}

void CWindowRobot::Press(HWND window, int button, DWORD delayMs) {
  // The sleep runs on the watcher thread, so other new boxes wait for it too.
  if (delayMs)
    Sleep(delayMs);
  // Posting keeps the robot out of the box's modal loop; button 0 closes the window instead.
  if (button)
    PostMessageW(GetDlgItem(window, button), BM_CLICK, 0, 0);
  else
    PostMessageW(window, WM_CLOSE, 0, 0);
}
