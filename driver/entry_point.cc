/*
 * Builds the run inputs from the parsed command line and the module's own file path.
 */
#include "driver/entry_point.h"

#include "driver/command_line.h"

namespace {

const DWORD kModulePathBuffer = 261;

}  // namespace

WString OwnModulePath(HMODULE module) {
  WString path;
  WChar *buffer = path.GetBuffer(kModulePathBuffer);
  const DWORD n = GetModuleFileNameW(module, buffer, kModulePathBuffer);
  // A count of 261 means the path was cut to fit, so it and zero both leave the path empty.
  path.ReleaseBuffer(n >= 1 && n <= kModulePathBuffer - 1 ? n : 0);
  return path;
}

CRunInputs PrepareRunInputs(const WString &commandLine, HMODULE module) {
  const CCommandLine parsed = ParseCommandLine(commandLine);
  CRunInputs inputs;
  inputs.passedParameters = parsed.parameters;
  inputs.silent = parsed.silent;
  inputs.ownPath = OwnModulePath(module);
  return inputs;
}
