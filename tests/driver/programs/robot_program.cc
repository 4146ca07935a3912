// The window robot as a program, for scripts that run the installer as a
// whole:
//   robot <process id> <button id> <timeout ms> [<progress button> [<delay ms> [<hold ms>]]]
//   robot --run "<command line>" <button id> <timeout ms> [...]
// watches that process's message boxes (with --run, of the process it
// starts itself, so that a script needs no Windows process id), presses
// the button in each, and prints one line per box: caption, text, icon
// kind, topmost flag, pressed button. A progress dialog gets a line starting with "progress " and is
// pressed only when a progress button is given. Lines are printed (and
// flushed) as the windows are seen, so that a script can act while a
// window is up: the delay postpones the press in the progress dialog, the
// hold every press in a box, by that many milliseconds.
#include <cstdio>
#include <cwchar>
#include <string>

#include "robot/window_robot.h"

int wmain(int argc, wchar_t **argv) {
  const bool run = argc > 1 && std::wcscmp(argv[1], L"--run") == 0;
  const int at = run ? 3 : 2;  // the first argument after the target
  if (argc < at + 2) {
    std::fwprintf(stderr, L"usage: robot <process id> | --run <command line>  <button id> <timeout ms> "
                          L"[<progress button> [<delay ms> [<hold ms>]]]\n");
    return 2;
  }
  DWORD pid = 0;
  HANDLE process = nullptr;
  if (run) {
    std::wstring commandLine = argv[2];
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      std::fwprintf(stderr, L"cannot start %ls (error %lu)\n", argv[2], GetLastError());
      return 2;
    }
    CloseHandle(info.hThread);
    pid = info.dwProcessId;
    process = info.hProcess;
  } else {
    pid = (DWORD)std::wcstoul(argv[1], nullptr, 10);
    process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  }
  const int button = (int)std::wcstol(argv[at], nullptr, 10);
  const DWORD timeout = (DWORD)std::wcstoul(argv[at + 1], nullptr, 10);
  const int progressButton = argc > at + 2 ? (int)std::wcstol(argv[at + 2], nullptr, 10) : 0;
  const DWORD delay = argc > at + 3 ? (DWORD)std::wcstoul(argv[at + 3], nullptr, 10) : 0;
  const DWORD hold = argc > at + 4 ? (DWORD)std::wcstoul(argv[at + 4], nullptr, 10) : 0;
  CWindowRobot robot(pid, button, timeout, progressButton, delay, hold);
  size_t printed = 0;
  auto printNew = [&](const std::vector<CWindowRobot::CSighting> &sightings) {
    for (; printed < sightings.size(); printed++) {
      const CBoxRecord &box = sightings[printed].record;
      std::wprintf(L"%lscaption=%ls\ttext=%ls\ticon=%ls\ttopmost=%d\tpressed=%d\trect=%ld,%ld,%ld,%ld\n",
                   sightings[printed].progress ? L"progress " : L"", box.caption.c_str(), box.text.c_str(),
                   box.iconKind.c_str(), box.topmost ? 1 : 0, box.pressed, box.rect.left, box.rect.top,
                   box.rect.right, box.rect.bottom);
      std::fflush(stdout);
    }
  };
  const DWORD start = GetTickCount();
  DWORD exitCode = 0;
  if (process) {
    while (WaitForSingleObject(process, 20) == WAIT_TIMEOUT && GetTickCount() - start < timeout)
      printNew(robot.Sightings());
    GetExitCodeProcess(process, &exitCode);
    CloseHandle(process);
  }
  robot.Finish();
  printNew(robot.Sightings());
  // With --run the started program's exit code is the robot's, so that a
  // script sees how the run ended.
  return run ? (int)exitCode : 0;
}
