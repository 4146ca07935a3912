/*
 * Wraps one Win32 file handle for opening, closing, size, seek, truncation, timestamps, and
 * chunked reads and writes. Failures leave the reason in the thread's last error, which
 * ResultFromLastError turns into a result code. Open always closes the previous handle first, so
 * one object can be reused for another file.
 */
#ifdef _WIN32
#include "extract/file_handle.h"

HRESULT ResultFromLastError() {
  const DWORD error = GetLastError();
  if (error == 0)
    return E_FAIL;
  // A value that is already negative as a result code is passed through unchanged.
  if ((HRESULT)error < 0)
    return (HRESULT)error;
  return HResultFromSystemError(error);
}

bool CFileHandle::Close() {
  if (_handle == INVALID_HANDLE_VALUE)
    return true;
  // If closing fails the handle is kept, so a later Close can try again.
  if (!CloseHandle(_handle))
    return false;
  _handle = INVALID_HANDLE_VALUE;
  return true;
}

bool CFileHandle::Open(const wchar_t *path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  // A handle that cannot be closed blocks the new open.
  if (!Close())
    return false;
  _handle = CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
  return _handle != INVALID_HANDLE_VALUE;
}

bool CFileHandle::OpenForReading(const wchar_t *path) {
  return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

bool CFileHandle::CreateForWriting(const wchar_t *path, bool replace) {
  return Open(path, GENERIC_WRITE, FILE_SHARE_READ, replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
}

bool CFileHandle::GetSize(UInt64 *size) const {
  DWORD high = 0;
  const DWORD low = GetFileSize(_handle, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
    return false;
  *size = ((UInt64)high << 32) | low;
  return true;
}

bool CFileHandle::Read(void *data, UInt32 size, UInt32 *processed) {
  if (size > kMaxIoChunk)
    size = kMaxIoChunk;
  DWORD done = 0;
  const BOOL ok = ReadFile(_handle, data, size, &done, nullptr);
  *processed = done;
  return ok != FALSE;
}

bool CFileHandle::ReadFully(void *data, UInt32 size, UInt32 *processed) {
  *processed = 0;
  auto *out = static_cast<Byte *>(data);
  for (;;) {
    UInt32 done = 0;
    const bool ok = Read(out, size, &done);
    *processed += done;
    if (!ok)
      return false;
    // Zero bytes means end of file, so a short total still counts as success and callers compare
    // processed with the size asked. A 10 MiB request takes three Read calls of at most 4 MiB
    // each.
    if (done == 0 || done == size)
      return true;
    out += done;
    size -= done;
  }
}

bool CFileHandle::Seek(Int64 offset, DWORD method, UInt64 *newPosition) {
  LONG high = (LONG)(offset >> 32);
  // Cleared first because a low part equal to INVALID_SET_FILE_POINTER is a valid position when
  // the call succeeded.
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(_handle, (LONG)(UInt32)offset, &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    return false;
  *newPosition = ((UInt64)(UInt32)high << 32) | low;
  return true;
}

bool CFileHandle::SetLength(UInt64 length) {
  UInt64 position = 0;
  if (!Seek((Int64)length, FILE_BEGIN, &position))
    return false;
  // Landing anywhere other than the asked length is treated as a failed seek.
  if (position != length) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  return SetEndOfFile(_handle) != FALSE;
}

bool CFileHandle::SetLastWriteTime(const FILETIME *time) {
  return SetFileTime(_handle, nullptr, nullptr, time) != FALSE;
}

bool CFileHandle::Write(const void *data, UInt32 size, UInt32 *processed) {
  if (size > kMaxIoChunk)
    size = kMaxIoChunk;
  DWORD done = 0;
  const BOOL ok = WriteFile(_handle, data, size, &done, nullptr);
  *processed = done;
  return ok != FALSE;
}

bool CFileHandle::WriteFully(const void *data, UInt32 size, UInt32 *processed) {
  *processed = 0;
  const auto *in = static_cast<const Byte *>(data);
  for (;;) {
    UInt32 done = 0;
    const bool ok = Write(in, size, &done);
    *processed += done;
    if (!ok)
      return false;
    // A write of zero bytes also stops the loop as success; processed then shows the shortfall.
    if (done == 0 || done == size)
      return true;
    in += done;
    size -= done;
  }
}
#endif
