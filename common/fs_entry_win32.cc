// Entry lookup, folder walking and alternate-stream enumeration.
#include "common/file_system.h"
#include "common/startup_order.h"
#include "common/text_services.h"

// Stays all null unless the lookup below finds both functions; CStreamWalker::Next then reports
// kError.
CStreamFunctions g_streamFunctions;

namespace {

// FindFirstStreamW and FindNextStreamW are not imported: systems without
// them must still start the program.
struct CStreamFunctionLookup {
  CStreamFunctionLookup() {
    // GetModuleHandleA only finds an already loaded module; when it fails, both pointers stay
    // null.
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel)
      return;
    g_streamFunctions.findFirst =
        reinterpret_cast<CStreamFunctions::FindFirstFn>(reinterpret_cast<void *>(GetProcAddress(kernel, "FindFirstStreamW")));
    g_streamFunctions.findNext =
        reinterpret_cast<CStreamFunctions::FindNextFn>(reinterpret_cast<void *>(GetProcAddress(kernel, "FindNextStreamW")));
  }
};
CStreamFunctionLookup g_streamFunctionLookup QF_STARTUP(QF_INIT_STREAM_FUNCTIONS);

const WChar kDataSuffix[] = WTEXT(":$DATA");
const UInt32 kDataSuffixLen = 6;

bool EndsWithDataSuffix(const WString &s) {
  // Compares the last six units case-insensitively, so ":s:$data" matches as well.
  return s.Len() >= kDataSuffixLen && IsEqualNoCase(s.Ptr(s.Len() - kDataSuffixLen), kDataSuffix);
}

bool IsDotName(const WString &name) {
  // Only the exact names "." and ".." count; "..." does not.
  return (name.Len() == 1 && name[0] == '.') || (name.Len() == 2 && name[0] == '.' && name[1] == '.');
}

bool IsFolderAttributes(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FindOne(const WString &path, CFsEntryInfo &info) {
  CFsFinder finder;
  return finder.FindFirst(path, info);
}

// Drive letter, colon, separator and nothing more, after an optional "\\?\".
bool IsBareDriveRoot(const WString &path) {
  UInt32 p = 0;
  if (path.Len() >= 4 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && path[2] == '?' &&
      IsPathSeparator(path[3]))
    p = 4;
  // The length must be exactly the prefix plus three: "C:\" (3) and "\\?\C:\" (7) pass, but "C:"
  // and "C:\x" do not.
  if (path.Len() != p + 3)
    return false;
  const WChar d = path[p];
  return ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) && path[p + 1] == ':' && IsPathSeparator(path[p + 2]);
}

// "\\server\share" or "\\?\UNC\server\share" with nothing after the share;
// gives the share name.
bool IsShareRoot(const WString &path, WString &share) {
  if (path.Len() < 2 || !IsPathSeparator(path[0]) || !IsPathSeparator(path[1]))
    return false;
  UInt32 p = 2;
  if (path.Len() >= 8 && path[2] == '?' && IsPathSeparator(path[3])) {
    const auto up = [](WChar c) { return (c >= 'a' && c <= 'z') ? (WChar)(c - 32) : c; };
    if (!(up(path[4]) == 'U' && up(path[5]) == 'N' && up(path[6]) == 'C' && IsPathSeparator(path[7])))
      return false;
    p = 8;
  } else if (path.Len() >= 3 && (path[2] == '?' || path[2] == '.') && (path.Len() == 3 || IsPathSeparator(path[3]))) {
    return false;
  }
  UInt32 serverEnd = p;
  while (serverEnd < path.Len() && !IsPathSeparator(path[serverEnd]))
    serverEnd++;
  if (serverEnd == p || serverEnd == path.Len())
    return false;
  // Any separator after the share fails, so "\\srv\pub\" and "\\srv\pub\x" are no share roots,
  // while "\\srv\pub" gives "pub".
  for (UInt32 i = serverEnd + 1; i < path.Len(); i++)
    if (IsPathSeparator(path[i]))
      return false;
  // "\\srv\" has an empty share name.
  if (serverEnd + 1 == path.Len())
    return false;
  share = WString(path.Ptr(serverEnd + 1), path.Len() - serverEnd - 1);
  return true;
}

}  // namespace

void CFsEntryInfo::ClearInfo() {
  size = 0;
  creationTime = accessTime = writeTime = FILETIME{0, 0};
  attributes = 0;
  isAltStream = false;
  name.Empty();
}

void CFsEntryInfo::SetFromFindData(const WIN32_FIND_DATAW &data) {
  attributes = data.dwFileAttributes;
  creationTime = data.ftCreationTime;
  accessTime = data.ftLastAccessTime;
  writeTime = data.ftLastWriteTime;
  size = ((UInt64)data.nFileSizeHigh << 32) | data.nFileSizeLow;
  isAltStream = false;
  name = data.cFileName;
}

bool CFsEntryInfo::Find(const WString &path) {
  // An alternate data stream: "file:stream" (the drive colon never counts).
  const int colon = FindAltStreamColon(path);
  // A colon that ends the path, as in "file:", names no stream.
  if (colon >= 0 && (UInt32)colon + 1 < path.Len()) {
    WString streamPart(path.Ptr(colon), path.Len() - (UInt32)colon);
    // The system lists streams with ":$DATA", so ":s" becomes ":s:$DATA" for the comparison.
    if (streamPart.Len() <= kDataSuffixLen || !EndsWithDataSuffix(streamPart))
      streamPart += kDataSuffix;
    const WString filePart = path.Left((UInt32)colon);
    // A bare drive ("C:") or a drive root ("C:\") has no entry of its own to look up, so the info
    // starts cleared.
    if (colon == 2 && path[1] == ':') {
      ClearInfo();
      name = filePart;
    } else if (colon == 3 && path[1] == ':' && IsPathSeparator(path[2])) {
      ClearInfo();
    } else if (!Find(filePart)) {
      return FindOne(path, *this);
    }
    // A stream is never a folder or a reparse point, even when its host is.
    attributes &= ~(UInt32)(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    size = 0;
    CStreamWalker walker(filePart);
    for (;;) {
      UInt64 streamSize = 0;
      WString streamName;
      const CStreamWalker::EResult r = walker.Next(streamSize, streamName);
      if (r == CStreamWalker::kError)
        return false;
      if (r == CStreamWalker::kEnd) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
      }
      if (IsEqualNoCase(streamName, streamPart)) {
        // The suffix is cut only when more than the colon would remain, so ":s:$DATA" (8 units)
        // becomes ":s", and name becomes the host name followed by ":s".
        if (streamName.Len() > kDataSuffixLen + 1)
          streamName = streamName.Left(streamName.Len() - kDataSuffixLen);
        name += streamName;
        size = streamSize;
        isAltStream = true;
        return true;
      }
    }
  }

  if (IsBareDriveRoot(path)) {
    const DWORD a = GetFileAttributesW(path);
    if (IsFolderAttributes(a)) {
      ClearInfo();
      attributes = a;
      // The name is the last three units without the separator, so "\\?\C:\" gives "C:".
      name = WString(path.Ptr(path.Len() - 3), 2);
      return true;
    }
  }
  // Paths that do not start with a separator, drive paths and relative names, need no special root
  // handling.
  if (path.IsEmpty() || !IsPathSeparator(path[0]))
    return FindOne(path, *this);
  // A lone separator is the current drive's root, which has no entry in any folder.
  if (path.Len() == 1) {
    const DWORD a = GetFileAttributesW(path);
    if (IsFolderAttributes(a)) {
      ClearInfo();
      attributes = a;
      return true;
    }
    return FindOne(path, *this);
  }
  WString share;
  if (IsShareRoot(path, share)) {
    // A share root is no entry of any folder: ask for its content instead.
    CFsFinder finder;
    CFsEntryInfo first;
    const bool foundAny = finder.FindFirst(path + WTEXT("\\*"), first);
    // The "." entry of the share's listing carries the share folder's own times and attributes.
    if (foundAny && first.name.Len() == 1 && first.name[0] == '.') {
      *this = first;
      name = share;
      return true;
    }
    const DWORD a = GetFileAttributesW(path);
    if (foundAny || IsFolderAttributes(a)) {
      ClearInfo();
      // When a listing worked but the attribute query failed, the share is still reported as a
      // folder.
      attributes = a == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_DIRECTORY : a;
      name = share;
      return true;
    }
  }
  return FindOne(path, *this);
}

bool CFsFinder::FindFirst(const WString &pattern, CFsEntryInfo &info) {
  // An earlier handle that fails to close is kept, and the new search fails.
  if (!Close())
    return false;
  WIN32_FIND_DATAW data;
  _handle = FindFirstFileW(pattern, &data);
  if (_handle == INVALID_HANDLE_VALUE)
    return false;
  info.SetFromFindData(data);
  return true;
}

bool CFsFinder::FindNext(CFsEntryInfo &info) {
  WIN32_FIND_DATAW data;
  if (!FindNextFileW(_handle, &data))
    return false;
  info.SetFromFindData(data);
  return true;
}

bool CFsFinder::Close() {
  if (_handle == INVALID_HANDLE_VALUE)
    return true;
  if (!FindClose(_handle))
    return false;
  _handle = INVALID_HANDLE_VALUE;
  return true;
}

bool CFsDirWalker::Next(CFsEntryInfo &info) {
  for (;;) {
    const bool found = _started ? _finder.FindNext(info) : _finder.FindFirst(_pattern, info);
    // Set even when the first search fails, so later calls go to FindNext and fail as well.
    _started = true;
    if (!found)
      return false;
    if (!(info.IsFolder() && IsDotName(info.name)))
      return true;
  }
}

CStreamWalker::~CStreamWalker() {
  if (_handle != INVALID_HANDLE_VALUE)
    FindClose(_handle);
}

CStreamWalker::EResult CStreamWalker::Next(UInt64 &size, WString &name) {
  // Checked on every call, so a walker never runs with only one of the two functions.
  if (!g_streamFunctions.findFirst || !g_streamFunctions.findNext) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return kError;
  }
  WIN32_FIND_STREAM_DATA data;
  if (_handle == INVALID_HANDLE_VALUE) {
    _handle = g_streamFunctions.findFirst(_path, FindStreamInfoStandard, &data, 0);
    if (_handle == INVALID_HANDLE_VALUE)
      return GetLastError() == ERROR_HANDLE_EOF ? kEnd : kError;
  } else if (!g_streamFunctions.findNext(_handle, &data)) {
    return GetLastError() == ERROR_HANDLE_EOF ? kEnd : kError;
  }
  size = (UInt64)data.StreamSize.QuadPart;
  name = data.cStreamName;
  return kStream;
}
