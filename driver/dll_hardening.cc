#include "driver/dll_hardening.h"

#include "common/text_string.h"

namespace {

// DLLs that system components load by name during start-up and the first
// dialogs, one zero-terminated name after the other, an empty name last.
const char kPreloadNames[] =
    "UXTHEME\0USERENV\0SETUPAPI\0APPHELP\0PROPSYS\0DWMAPI\0CRYPTBASE\0OLEACC\0CLBCATQ\0VERSION\0";

// The system folder is asked for with room for a classic path plus a
// separator and the longest name.
const UINT kSystemFolderBuffer = 360;
const UINT kSystemFolderOffered = 262;
const UINT kSystemFolderMax = 260;

using SetDefaultDllDirectoriesFn = BOOL(WINAPI *)(DWORD);

}  // namespace

void PreloadSystemDlls() {
  WChar folder[kSystemFolderBuffer];
  const UINT n = GetSystemDirectoryW(folder, kSystemFolderOffered);
  if (n == 0 || n > kSystemFolderMax)
    return;
  WString prefix(folder, n);
  if (prefix.Back() != '\\')
    prefix += WTEXT("\\");
  for (const char *name = kPreloadNames; *name != 0; name += TextLength(name) + 1) {
    WString path(prefix);
    path.AppendBytes(name);
    path += WTEXT(".dll");
    LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
}

void HardenDllLoading() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const bool known = GetVersionExW(&version) != FALSE;
#pragma GCC diagnostic pop
  if (!(known && version.dwMajorVersion == 6 && version.dwMinorVersion == 0)) {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto setDirectories = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void *>(kernel ? GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr));
    if (setDirectories && setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS))
      return;
  }
  PreloadSystemDlls();
}
