// The window robot as a program, for scripts that run the installer as a
// whole: robot <process id> <button id> <timeout ms> watches that
// process's message boxes, presses the button in each, and prints one line
// per box: caption, text, icon kind, topmost flag, pressed button.
#include <cstdio>
#include <cwchar>

#include "robot/window_robot.h"

int wmain(int argc, wchar_t **argv) {
  if (argc < 4) {
    std::fwprintf(stderr, L"usage: robot <process id> <button id> <timeout ms>\n");
    return 2;
  }
  const DWORD pid = (DWORD)std::wcstoul(argv[1], nullptr, 10);
  const int button = (int)std::wcstol(argv[2], nullptr, 10);
  const DWORD timeout = (DWORD)std::wcstoul(argv[3], nullptr, 10);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  CWindowRobot robot(pid, button, timeout);
  if (process) {
    WaitForSingleObject(process, timeout);
    CloseHandle(process);
  }
  for (const CBoxRecord &box : robot.Finish())
    std::wprintf(L"caption=%ls\ttext=%ls\ticon=%ls\ttopmost=%d\tpressed=%d\n", box.caption.c_str(), box.text.c_str(),
                 box.iconKind.c_str(), box.topmost ? 1 : 0, box.pressed);
  return 0;
}
