// The example payload's installer program. A real one would install an
// application; this one shows what the stub handed it: its command line,
// its current folder (the stub's temporary folder) and the files there.
// With "--report FILE" it writes that account to FILE (the demo reads it);
// it exits with code 0.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void ListFolder(const std::wstring &folder, const std::wstring &prefix, FILE *out) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..")
      continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      fwprintf(out, L"  %ls%ls\\\n", prefix.c_str(), name.c_str());
      ListFolder(folder + L"\\" + name, prefix + name + L"\\", out);
    } else {
      fwprintf(out, L"  %ls%ls (%lu bytes)\n", prefix.c_str(), name.c_str(), (unsigned long)data.nFileSizeLow);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::wstring report;
  for (int i = 1; i + 1 < argc; i++)
    if (std::wstring(argv[i]) == L"--report")
      report = argv[i + 1];
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  FILE *out = report.empty() ? nullptr : _wfopen(report.c_str(), L"w, ccs=UTF-8");
  if (!out) {
    MessageBoxW(nullptr, L"Quellfield example installer: nothing to install.", L"Example installer",
                MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  fwprintf(out, L"installer program started\n  command line: %ls\n  current folder: %ls\nfiles there:\n",
           GetCommandLineW(), folder);
  ListFolder(folder, L"", out);
  fclose(out);
  return 0;
}
