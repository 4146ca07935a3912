// Test program with a window: records its command line and current folder,
// opens a top-level window without activating it (or hidden, when the first
// argument is "hidden"), records "activated" once something else activates
// it (the launcher bringing it forward), keeps it for a while and exits.
#include "program_record.h"

namespace {

bool g_activated = false;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && !g_activated) {
    g_activated = true;
    AppendRecord(L"activated=yes");
  }
  if (message == WM_TIMER) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  RecordStart();
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"QfTestProgramWindow";
  RegisterClassW(&windowClass);
  const bool hidden = commandLine && lstrcmpW(commandLine, L"hidden") == 0;
  HWND window = CreateWindowExW(0, L"QfTestProgramWindow", L"Test program", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                                nullptr, nullptr, instance, nullptr);
  if (!hidden)
    ShowWindow(window, SW_SHOWNOACTIVATE);
  SetTimer(window, 1, LifetimeMs(1500), nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  AppendRecord(L"end");
  DestroyWindow(window);
  return 0;
}
