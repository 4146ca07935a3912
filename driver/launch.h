// Starting the installer program from the temporary folder (through the
// shell for ExecuteFile, as a direct process for RunProgram), bringing its
// first window forward and waiting for its end.
#pragma once

#include "common/text_string.h"

struct CLaunchRequest {
  WString executeFile;
  WString executeParameters;
  WString runProgram;
  WString folderPrefix;
  WString tempFolder;        // no trailing separator
  WString passedParameters;  // from the installer's own command line
  bool silent = false;
};

// Starts the program; shows its own error boxes unless silent. `process` is
// the started process (null after a shell start that yields none); the
// caller hands it to WaitForInstallerProgram.
bool LaunchInstallerProgram(const CLaunchRequest &request, HANDLE &process);

// Finds the process's first top-level window (polling every 100 ms while
// the process runs), brings it to the front, waits for the process's end
// and closes the handle.
void WaitForInstallerProgram(HANDLE process);

struct CWindowSearch {
  DWORD processId = 0;
  HWND window = nullptr;
};
// EnumWindows callback: stops at the first window of the searched process.
BOOL CALLBACK FindProcessWindow(HWND window, LPARAM search);

// The parts of a start that need no system call, exposed for tests.
// "runas" when ExecuteFile ends in ".exe" (any case), else null.
const WChar *ShellVerbFor(const WString &executeFile);
// ExecuteParameters, a space, the passed-on parameters (either may be empty).
WString ShellParametersFor(const WString &executeParameters, const WString &passedParameters);
// RunProgram with "%%T\" and then "%%T" replaced by the temporary folder;
// `name` receives the program name for error texts (after the first
// replacement).
WString SubstituteTempFolder(const WString &runProgram, const WString &tempFolder, WString &name);
