#include "driver/launch.h"

#include <shellapi.h>

#include "common/file_system.h"
#include "common/messages.h"
#include "common/text_services.h"

namespace {

// The search looks for a window this often until the program shows one or
// ends: short enough that the window comes forward at once, long enough
// not to spin.
const DWORD kWindowPollMs = 100;

// Failure paths that show something: the box unless silent.
void ReportError(const CLaunchRequest &request, const WString &text) {
  if (!request.silent)
    ShowInstallerError(nullptr, text);
}

bool StartThroughShell(const CLaunchRequest &request, HANDLE &process) {
  const WString parameters = ShellParametersFor(request.executeParameters, request.passedParameters);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  // The shell reports its own failures, but not in a silent run: its box
  // would wait for a user who is not there (a file it cannot start, a
  // temporary folder too long for it), and the run would never end. The
  // exit code reports the failure instead.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | (request.silent ? SEE_MASK_FLAG_NO_UI : 0);
  info.hwnd = nullptr;
  info.lpVerb = ShellVerbFor(request.executeFile);
  info.lpFile = request.executeFile;
  info.lpParameters = parameters.IsEmpty() ? nullptr : parameters.Ptr();
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  info.hProcess = nullptr;
  if (!ShellExecuteExW(&info))
    return false;
  if ((INT_PTR)info.hInstApp <= 32) {
    if (info.hProcess)
      CloseHandle(info.hProcess);
    ReportError(request, WString(WTEXT("Quellfield Installer could not be started")));
    return false;
  }
  process = info.hProcess;
  return true;
}

bool StartDirectly(const CLaunchRequest &request, HANDLE &process) {
  WString runProgram = request.runProgram;
  if (runProgram.IsEmpty()) {
    runProgram = WTEXT("setup.exe");
    if (!FileExists(runProgram)) {
      ReportError(request, WString(WTEXT("Can not find setup.exe")));
      return false;
    }
  }
  WString name;
  WString commandLine = SubstituteTempFolder(runProgram, request.tempFolder, name);
  if (!request.passedParameters.IsEmpty()) {
    commandLine.AddSpace();
    commandLine += request.passedParameters;
  }
  commandLine = request.folderPrefix + commandLine;

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into the command line: give it its own copy.
  WString writable(commandLine);
  if (!CreateProcessW(nullptr, writable.GetBuffer(writable.Len()), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    const DWORD error = GetLastError();
    if (!request.silent) {
      WString text = SystemErrorText(error);
      const int insert = text.Find(WTEXT("%1"));
      if (insert >= 0) {
        text.Delete((UInt32)insert, 2);
        text.Insert((UInt32)insert, name);
      }
      ShowInstallerError(nullptr, text);
    }
    return false;
  }
  CloseHandle(info.hThread);
  process = info.hProcess;
  return true;
}

}  // namespace

const WChar *ShellVerbFor(const WString &executeFile) {
  const int dot = executeFile.FindLast((WChar)'.');
  if (dot > 0 && IsEqualNoCase(executeFile.Ptr((UInt32)dot), WTEXT(".exe")))
    return WTEXT("runas");
  return nullptr;
}

WString ShellParametersFor(const WString &executeParameters, const WString &passedParameters) {
  WString parameters(executeParameters);
  if (!passedParameters.IsEmpty()) {
    parameters.AddSpaceIfNotEmpty();
    parameters += passedParameters;
  }
  return parameters;
}

WString SubstituteTempFolder(const WString &runProgram, const WString &tempFolder, WString &name) {
  WString folderText(tempFolder);
  EnsureTrailingSeparator(folderText);
  WString result(runProgram);
  result.Replace(WString(WTEXT("%%T\\")), folderText);
  name = result;
  result.Replace(WString(WTEXT("%%T")), tempFolder);
  return result;
}

bool LaunchInstallerProgram(const CLaunchRequest &request, HANDLE &process) {
  process = nullptr;
  if (!request.executeFile.IsEmpty())
    return StartThroughShell(request, process);
  return StartDirectly(request, process);
}

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM search) {
  CWindowSearch *s = reinterpret_cast<CWindowSearch *>(search);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != s->processId)
    return TRUE;
  s->window = window;
  return FALSE;
}

void WaitForInstallerProgram(HANDLE process) {
  HWND window = nullptr;
  for (;;) {
    CWindowSearch search;
    search.processId = GetProcessId(process);
    AllowSetForegroundWindow(search.processId);
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    if (search.window) {
      window = search.window;
      break;
    }
    if (WaitForSingleObject(process, kWindowPollMs) != WAIT_TIMEOUT)
      break;
  }
  if (window) {
    SetForegroundWindow(window);
    SetActiveWindow(window);
  }
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
}
