// Shared by the test programs the launcher starts: they append lines to
// the file named by the environment variable QF_RECORD_FILE (UTF-16, one
// line per call), so a test can see what command line and current folder a
// started program got, and when it ended.
#pragma once

#include <windows.h>

inline void AppendRecord(const wchar_t *line) {
  wchar_t path[MAX_PATH];
  if (!GetEnvironmentVariableW(L"QF_RECORD_FILE", path, MAX_PATH))
    return;
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;
  DWORD written = 0;
  WriteFile(file, line, (DWORD)(lstrlenW(line) * sizeof(wchar_t)), &written, nullptr);
  WriteFile(file, L"\n", sizeof(wchar_t), &written, nullptr);
  CloseHandle(file);
}

// "cmd=<command line>" and "cwd=<current folder>".
inline void RecordStart() {
  static wchar_t line[4096];
  lstrcpyW(line, L"cmd=");
  lstrcpynW(line + 4, GetCommandLineW(), 4000);
  AppendRecord(line);
  lstrcpyW(line, L"cwd=");
  GetCurrentDirectoryW(4000, line + 4);
  AppendRecord(line);
}

// Milliseconds from QF_PROGRAM_LIFETIME_MS, or the default.
inline DWORD LifetimeMs(DWORD fallback) {
  wchar_t text[32];
  if (!GetEnvironmentVariableW(L"QF_PROGRAM_LIFETIME_MS", text, 32))
    return fallback;
  DWORD value = 0;
  for (const wchar_t *p = text; *p >= L'0' && *p <= L'9'; p++)
    value = value * 10 + (DWORD)(*p - L'0');
  return value;
}
