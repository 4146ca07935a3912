// Folders and files: creation with parents, tree deletion, forced file
// deletion, times and attributes, existence tests.
#include "common/file_system.h"

namespace {

bool IsExistingFolder(const WString &path) {
  const DWORD a = GetFileAttributesW(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsBareDriveRoot(const WString &path) {
  UInt32 p = 0;
  if (path.Len() >= 4 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && path[2] == '?' &&
      IsPathSeparator(path[3]))
    p = 4;
  if (path.Len() != p + 3)
    return false;
  const WChar d = path[p];
  return ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) && path[p + 1] == ':' && IsPathSeparator(path[p + 2]);
}

}  // namespace

bool CreateSingleFolder(const WString &path) { return CreateDirectoryW(path, nullptr) != FALSE; }

bool RemoveSingleFolder(const WString &path) { return RemoveDirectoryW(path) != FALSE; }

bool CreateFolderPath(const WString &path) {
  // An existing folder counts as success.
  if (IsExistingFolder(path))
    return true;
  // A missing drive root cannot be created, so it fails at once.
  if (IsBareDriveRoot(path))
    return false;
  const UInt32 root = RootPrefixLength(path);
  WString full(path);
  // A trailing separator is dropped, so "C:\a\" is built as "C:\a"; a lone "\" counts as already
  // there.
  if (!full.IsEmpty() && IsPathSeparator(full.Back())) {
    if (full.Len() == 1)
      return true;
    full.Delete(full.Len() - 1);
  }

  // Upward: find the deepest folder that exists or can be created.
  WString current(full);
  for (;;) {
    if (CreateDirectoryW(current, nullptr))
      break;
    // A name that exists but is not a folder fails; the error is set again because Find may have
    // changed it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CFsEntryInfo info;
      if (info.Find(current) && info.IsFolder())
        break;
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
    const int sep = current.FindLastSeparator();
    // The walk stops at the root prefix: for "C:\a" with root 3, the separator at 2 gives 3 <= 3
    // and fails, since "C:" is never created.
    if (sep <= 0 || (sep == 1 && IsPathSeparator(current[0])) || (UInt32)sep + 1 <= root)
      return false;
    current = current.Left((UInt32)sep);
  }

  // Downward: create every folder below it.
  while (current.Len() < full.Len()) {
    // For full "C:\a\b\c" and current "C:\a", end starts at 5 and stops at the separator at 6,
    // giving "C:\a\b", then "C:\a\b\c".
    UInt32 end = current.Len() + 1;
    while (end < full.Len() && !IsPathSeparator(full[end]))
      end++;
    current = full.Left(end);
    if (!CreateDirectoryW(current, nullptr))
      return false;
  }
  return true;
}

bool DeleteFileForced(const WString &path) {
  const DWORD a = GetFileAttributesW(path);
  // Only files lose the read-only attribute; the attributes of a folder are left as they are.
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) && !(a & FILE_ATTRIBUTE_DIRECTORY))
    if (!SetFileAttributesW(path, a & ~(DWORD)FILE_ATTRIBUTE_READONLY))
      return false;
  return DeleteFileW(path) != FALSE;
}

bool DeleteFolderTree(const WString &path) {
  CFsEntryInfo info;
  if (!info.Find(path))
    return false;
  if (!info.IsFolder()) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  // A junction or folder link is removed as itself; what it points to is
  // someone else's and is never entered.
  if (!(info.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    const WString prefix = path + WTEXT("\\");
    CFsDirWalker walker(prefix);
    CFsEntryInfo entry;
    // The recursion goes one level deeper for each nested folder, and the first failure stops the
    // whole deletion.
    while (walker.Next(entry)) {
      const WString child = prefix + entry.name;
      if (!(entry.IsFolder() ? DeleteFolderTree(child) : DeleteFileForced(child)))
        return false;
    }
  }
  // Clearing every attribute lets a read-only folder, or a reparse point, be removed.
  if (!SetFileAttributesW(path, 0))
    return false;
  return RemoveDirectoryW(path) != FALSE;
}

bool SetItemTimes(const WString &path, const FILETIME *creation, const FILETIME *access, const FILETIME *write) {
  const HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return false;
  const bool ok = SetFileTime(h, creation, access, write) != FALSE;
  // The error is saved before CloseHandle, which may overwrite it.
  const DWORD error = GetLastError();
  CloseHandle(h);
  if (!ok)
    SetLastError(error);
  return ok;
}

bool SetItemAttributes(const WString &path, UInt32 attributes) { return SetFileAttributesW(path, attributes) != FALSE; }

bool FileExists(const WString &path) {
  CFsEntryInfo info;
  return info.Find(path) && !info.IsFolder();
}

bool PathExists(const WString &path) {
  CFsEntryInfo info;
  return info.Find(path);
}
