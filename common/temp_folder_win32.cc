/*
 * Creates and removes uniquely named temporary folders. Create seeds CreateNumberedFolder from the
 * process id, tick count and thread id, and names are tried until CreateDirectoryW succeeds.
 * Remove deletes the tree before clearing the created flag.
 */
#include "common/temp_folder.h"

#include "common/file_system.h"

namespace {

// Enough names to step over leftovers of earlier runs; a temporary-files
// folder that blocks 100 spread-out names is broken, not busy.
const int kMaxNameAttempts = 100;

UInt32 SystemTicks() { return GetTickCount(); }

}  // namespace

WString TempNameDigits(UInt32 seed) {
  WString digits;
  for (int i = 0; i < 8; i++) {
    const UInt32 d = (seed >> (4 * i)) & 0xF;
    // Example seed 0x1234ABCD gives "DCBA4321", because the lowest nibble is written first.
    digits += (WChar)(d < 10 ? '0' + d : 'A' + d - 10);
  }
  return digits;
}

bool CreateNumberedFolder(const WString &prefixPath, UInt32 seed, UInt32 (*tickSource)(), WString &path) {
  for (int attempt = 0; attempt < kMaxNameAttempts; attempt++) {
    path = prefixPath + TempNameDigits(seed);
    const UInt32 step = tickSource() + 2;
    // A step of 0 would retry the same name, so it becomes 1.
    seed += step == 0 ? 1 : step;
    if (PathExists(path)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      continue;
    }
    if (CreateDirectoryW(path, nullptr))
      return true;
    const DWORD error = GetLastError();
    // Only "already exists" errors move on to the next name. Any other error ends the attempts.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      break;
  }
  // The last error of the final attempt is kept for the caller across clearing path.
  const DWORD error = GetLastError();
  path.Empty();
  SetLastError(error);
  return false;
}

bool CTempFolder::Create(const WChar *prefix) {
  // A folder that cannot be removed blocks creating a new one.
  if (!Remove())
    return false;
  WString folder;
  if (!GetTempFilesFolder(folder))
    return false;
  const UInt32 seed = GetCurrentProcessId() ^ (GetTickCount() << 12) ^ (GetCurrentThreadId() << 14);
  WString path;
  if (!CreateNumberedFolder(folder + prefix, seed, SystemTicks, path))
    return false;
  _path = path;
  _created = true;
  return true;
}

bool CTempFolder::Remove() {
  if (!_created)
    return true;
  if (!DeleteFolderTree(_path))
    return false;
  _created = false;
  return true;
}
