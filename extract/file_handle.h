// Owner of one system file handle. Reads and writes are cut into system
// calls of at most kMaxIoChunk bytes. Operations return success as a bool;
// the thread's last-error value explains a failure.
#pragma once

#include "platform/types.h"

constexpr UInt32 kMaxIoChunk = 4 * 1024 * 1024;

// A failure code from the thread's last error: E_FAIL when it is 0, the
// value itself when negative, else the standard Win32 conversion.
HRESULT ResultFromLastError();

class CFileHandle {
 public:
  CFileHandle() = default;
  CFileHandle(const CFileHandle &) = delete;
  CFileHandle &operator=(const CFileHandle &) = delete;
  ~CFileHandle() { Close(); }

  bool IsOpen() const { return _handle != INVALID_HANDLE_VALUE; }
  HANDLE Handle() const { return _handle; }

  bool Close();
  bool Open(const wchar_t *path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
  bool OpenForReading(const wchar_t *path);
  bool CreateForWriting(const wchar_t *path, bool replace);
  bool GetSize(UInt64 *size) const;
  bool Read(void *data, UInt32 size, UInt32 *processed);
  bool ReadFully(void *data, UInt32 size, UInt32 *processed);
  bool Seek(Int64 offset, DWORD method, UInt64 *newPosition);
  bool SetLength(UInt64 length);
  bool SetLastWriteTime(const FILETIME *time);
  bool Write(const void *data, UInt32 size, UInt32 *processed);
  bool WriteFully(const void *data, UInt32 size, UInt32 *processed);

 private:
  HANDLE _handle = INVALID_HANDLE_VALUE;
};
