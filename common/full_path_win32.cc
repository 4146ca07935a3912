// Current and temporary-files folder, full paths.
#include "common/file_system.h"

namespace {

// The classic path limit: the callers size their buffers for it, and a
// folder that does not fit is treated as unavailable rather than cut.
const DWORD kPathBufferSize = 261;

bool IsDrivePath(const WString &path) {
  return path.Len() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
         path[1] == ':' && IsPathSeparator(path[2]);
}

// Root length of the current folder used as a base: "\\?\" forms, drive
// paths and network paths only.
UInt32 BaseRootLength(const WString &base) {
  if (base.Len() >= 2 && IsPathSeparator(base[0]) && IsPathSeparator(base[1])) {
    if (base.Len() >= 4 && base[2] == '.' && IsPathSeparator(base[3]))
      return 0;
    return RootPrefixLength(base);
  }
  return IsDrivePath(base) ? 3 : 0;
}

}  // namespace

bool GetCurrentFolder(WString &path) {
  WChar *buffer = path.GetBuffer(kPathBufferSize);
  const DWORD n = GetCurrentDirectoryW(kPathBufferSize, buffer);
  if (n == 0 || n >= kPathBufferSize) {
    path.ReleaseBuffer(0);
    return false;
  }
  path.ReleaseBuffer(n);
  return true;
}

bool SetCurrentFolder(const WString &path) { return SetCurrentDirectoryW(path) != FALSE; }

bool GetTempFilesFolder(WString &path) {
  WChar *buffer = path.GetBuffer(kPathBufferSize);
  const DWORD n = GetTempPathW(kPathBufferSize, buffer);
  if (n == 0 || n >= kPathBufferSize) {
    path.ReleaseBuffer(0);
    return false;
  }
  path.ReleaseBuffer(n);
  return true;
}

bool MakeFullPath(const WString &path, WString &fullPath) {
  fullPath = path;
  const UInt32 root = RootPrefixLength(path);
  if (root != 0) {
    WString rest(path.Ptr(root), path.Len() - root);
    if (HasDotParts(rest) && RemoveDotParts(rest))
      fullPath = path.Left(root) + rest;
    return true;
  }
  WString base;
  if (!GetCurrentFolder(base))
    return false;
  EnsureTrailingSeparator(base);
  const UInt32 baseRoot = BaseRootLength(base);
  if (baseRoot == 0)
    return false;
  WString rest;
  if (!path.IsEmpty() && IsPathSeparator(path[0]))
    rest = WString(path.Ptr(1), path.Len() - 1);
  else
    rest = WString(base.Ptr(baseRoot), base.Len() - baseRoot) + path;
  if (!RemoveDotParts(rest))
    return false;
  fullPath = base.Left(baseRoot) + rest;
  return true;
}

bool MakeFullPathSplit(const WString &path, WString &folder, WString &name) {
  WString full;
  const bool ok = MakeFullPath(path, full);
  if (!ok)
    full = path;
  const int sep = full.FindLastSeparator();
  folder = full.Left((UInt32)(sep + 1));
  name = WString(full.Ptr(sep + 1), full.Len() - (UInt32)(sep + 1));
  return ok;
}
