#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <set>
#include <string>

#include "driver/dll_hardening.h"

namespace {

std::set<std::wstring> LoadedModules() {
  std::set<std::wstring> names;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (snapshot == INVALID_HANDLE_VALUE)
    return names;
  MODULEENTRY32W entry;
  entry.dwSize = sizeof(entry);
  for (BOOL ok = Module32FirstW(snapshot, &entry); ok; ok = Module32NextW(snapshot, &entry)) {
    std::wstring name = entry.szModule;
    std::transform(name.begin(), name.end(), name.begin(), ::towupper);
    names.insert(name);
  }
  CloseHandle(snapshot);
  return names;
}

const wchar_t *const kPreloaded[] = {L"UXTHEME",  L"USERENV",   L"SETUPAPI", L"APPHELP", L"PROPSYS",
                                     L"DWMAPI",   L"CRYPTBASE", L"OLEACC",   L"CLBCATQ", L"VERSION"};

// Wine offers SetDefaultDllDirectories (and reports version 6.1), so the
// hardening takes the restricting path and loads nothing.
TEST(DllHardening, WithTheSystemCallNothingIsPreloaded) {
  const auto before = LoadedModules();
  ASSERT_FALSE(before.empty());
  HardenDllLoading();
  const auto after = LoadedModules();
  for (const std::wstring &name : after)
    EXPECT_TRUE(before.count(name)) << "loaded by the hardening: " << name;
}

// The fallback of systems without the call: every listed DLL that the
// system folder holds is loaded from there.
TEST(DllHardening, FallbackLoadsTheListFromTheSystemFolder) {
  PreloadSystemDlls();
  wchar_t folder[MAX_PATH];
  GetSystemDirectoryW(folder, MAX_PATH);
  int present = 0;
  for (const wchar_t *name : kPreloaded) {
    const std::wstring file = std::wstring(folder) + L"\\" + name + L".dll";
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
      continue;  // a missing DLL must not stop the others
    present++;
    const HMODULE module = GetModuleHandleW((std::wstring(name) + L".dll").c_str());
    EXPECT_NE(module, nullptr) << name;
    wchar_t loadedFrom[MAX_PATH];
    if (module) {
      GetModuleFileNameW(module, loadedFrom, MAX_PATH);
      EXPECT_EQ(_wcsicmp(loadedFrom, file.c_str()), 0) << loadedFrom;
    }
  }
  EXPECT_GT(present, 5);
}

}  // namespace
