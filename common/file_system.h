// The Windows file-system layer shared by the driver and the extraction
// code: entry lookup, folder walking, folder trees, file times and
// attributes, full paths. Every operation reports success as a bool and
// leaves the reason in the thread's last-error value; the few values set
// here (ERROR_DIRECTORY, ERROR_FILE_NOT_FOUND, ERROR_CALL_NOT_IMPLEMENTED,
// ERROR_ALREADY_EXISTS) are named where they are set.
#pragma once

#include "common/path_parts.h"
#include "common/text_string.h"

// One file-system entry as the system describes it.
struct CFsEntryInfo {
  UInt64 size = 0;  // for an alternate data stream: the stream's size
  FILETIME creationTime = {0, 0};
  FILETIME accessTime = {0, 0};
  FILETIME writeTime = {0, 0};
  UInt32 attributes = 0;
  bool isAltStream = false;
  WString name;  // a stream: file name, colon, stream name (no ":$DATA")

  bool IsFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // Looks `path` up: drive roots, share roots and alternate streams
  // included.
  bool Find(const WString &path);

  void ClearInfo();
  void SetFromFindData(const WIN32_FIND_DATAW &data);
};

// Owner of one find handle.
class CFsFinder {
 public:
  CFsFinder() = default;
  CFsFinder(const CFsFinder &) = delete;
  CFsFinder &operator=(const CFsFinder &) = delete;
  ~CFsFinder() { Close(); }

  bool FindFirst(const WString &pattern, CFsEntryInfo &info);
  bool FindNext(CFsEntryInfo &info);
  bool Close();

 private:
  HANDLE _handle = INVALID_HANDLE_VALUE;
};

// The entries of one folder, "." and ".." skipped.
class CFsDirWalker {
 public:
  // `folder` without the trailing "*"; a separator is not added here, the
  // caller gives the pattern prefix it wants (normally folder + "\").
  explicit CFsDirWalker(const WString &patternPrefix) : _pattern(patternPrefix + WTEXT("*")) {}
  bool Next(CFsEntryInfo &info);

 private:
  CFsFinder _finder;
  WString _pattern;
  bool _started = false;
};

// The alternate-stream functions, looked up at start-up because older
// systems lack them; null when missing. Tests may replace them.
struct CStreamFunctions {
  using FindFirstFn = HANDLE(WINAPI *)(LPCWSTR, STREAM_INFO_LEVELS, LPVOID, DWORD);
  using FindNextFn = BOOL(WINAPI *)(HANDLE, LPVOID);
  FindFirstFn findFirst = nullptr;
  FindNextFn findNext = nullptr;
};
extern CStreamFunctions g_streamFunctions;

// The streams of one file. Next reports kStream, kEnd (last error
// ERROR_HANDLE_EOF) or kError (ERROR_CALL_NOT_IMPLEMENTED when the system
// lacks the functions).
class CStreamWalker {
 public:
  enum EResult { kStream, kError, kEnd };
  explicit CStreamWalker(const WString &filePath) : _path(filePath) {}
  CStreamWalker(const CStreamWalker &) = delete;
  CStreamWalker &operator=(const CStreamWalker &) = delete;
  ~CStreamWalker();
  EResult Next(UInt64 &size, WString &name);

 private:
  WString _path;
  HANDLE _handle = INVALID_HANDLE_VALUE;
};

bool CreateSingleFolder(const WString &path);
bool RemoveSingleFolder(const WString &path);
// Creates a folder with every missing parent.
bool CreateFolderPath(const WString &path);
// Deletes a folder with everything in it; read-only entries included,
// reparse points (junctions, folder links) removed but never entered.
bool DeleteFolderTree(const WString &path);
// Deletes a file, clearing its read-only attribute first.
bool DeleteFileForced(const WString &path);
// Times that are null stay unchanged. Works on folders too.
bool SetItemTimes(const WString &path, const FILETIME *creation, const FILETIME *access, const FILETIME *write);
bool SetItemAttributes(const WString &path, UInt32 attributes);
bool FileExists(const WString &path);
bool PathExists(const WString &path);

// Current and temporary-files folder; both succeed only for 1 to 260
// characters (the classic path limit the callers' buffers are sized for).
bool GetCurrentFolder(WString &path);
bool SetCurrentFolder(const WString &path);
bool GetTempFilesFolder(WString &path);

// The full path of `path`: absolute paths with "." and ".." resolved,
// relative ones against the current folder.
bool MakeFullPath(const WString &path, WString &fullPath);
// MakeFullPath, then split after the last separator (the folder keeps it).
bool MakeFullPathSplit(const WString &path, WString &folder, WString &name);
