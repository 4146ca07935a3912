// Starts a program with TEMP and TMP set to a given folder and waits for it
// at most a given time. Wine builds a process's TEMP from its registry, not
// from the Unix environment, so the robustness script needs this to run an
// installer under a Unicode or a long temporary path, and to end a run that
// hangs from inside Wine, where the hung process really is.
//   with_temp.exe SECONDS TEMP_FOLDER PROGRAM [ARGUMENTS...]
// Exit code: the program's, 98 when it could not be started, 99 when it
// was ended after SECONDS.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

// Quotes an argument for CreateProcessW when it needs it; the script's
// arguments never contain quotes or end in a backslash.
std::wstring Quoted(const wchar_t *arg) {
  std::wstring s(arg);
  if (s.empty() || s.find_first_of(L" \t") != std::wstring::npos)
    return L"\"" + s + L"\"";
  return s;
}

}  // namespace

int wmain() {
  int argc = 0;
  wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 4) {
    fwprintf(stderr, L"usage: with_temp SECONDS TEMP_FOLDER PROGRAM [ARGUMENTS...]\n");
    return 98;
  }
  const DWORD limitMs = (DWORD)wcstoul(argv[1], nullptr, 10) * 1000;
  SetEnvironmentVariableW(L"TEMP", argv[2]);
  SetEnvironmentVariableW(L"TMP", argv[2]);
  std::wstring commandLine = Quoted(argv[3]);
  for (int i = 4; i < argc; i++)
    commandLine += L" " + Quoted(argv[i]);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    fwprintf(stderr, L"with_temp: cannot start (error %lu)\n", GetLastError());
    return 98;
  }
  CloseHandle(info.hThread);
  if (WaitForSingleObject(info.hProcess, limitMs) == WAIT_TIMEOUT) {
    TerminateProcess(info.hProcess, 99);
    WaitForSingleObject(info.hProcess, 5000);
    fwprintf(stderr, L"with_temp: ended after %lu s\n", limitMs / 1000);
    return 99;
  }
  DWORD code = 98;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  return (int)code;
}
