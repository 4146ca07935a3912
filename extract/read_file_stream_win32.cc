/*
 * Implements the file stream on Windows. Reads and seeks go through CFileHandle and turn a failed
 * call into the last system error. Both property calls query the handle once with
 * GetFileInformationByHandle and copy its fields out, joining each high and low half into a 64-bit
 * value.
 */
#ifdef _WIN32
#include "extract/read_file_stream.h"

HRESULT SeekFile(CFileHandle &file, Int64 offset, UInt32 origin, UInt64 *newPosition) {
  // Origins 0, 1 and 2 are the start, the current position and the end.
  if (origin > 2)
    return STG_E_INVALIDFUNCTION;
  UInt64 position = 0;
  if (!file.Seek(offset, origin, &position))
    return ResultFromLastError();
  if (newPosition)
    *newPosition = position;
  return S_OK;
}

HRESULT CReadFileStream::Read(void *data, UInt32 size, UInt32 *processed) {
  UInt32 done = 0;
  const bool ok = File.Read(data, size, &done);
  // The processed count is written even when the read fails, with the bytes done before the
  // failure.
  if (processed)
    *processed = done;
  return ok ? S_OK : ResultFromLastError();
}

HRESULT CReadFileStream::Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) {
  return SeekFile(File, offset, origin, newPosition);
}

HRESULT CReadFileStream::GetSize(UInt64 *size) {
  return File.GetSize(size) ? S_OK : ResultFromLastError();
}

HRESULT CReadFileStream::GetFileProps(UInt64 *size, FILETIME *cTime, FILETIME *aTime, FILETIME *mTime,
                                      UInt32 *attributes) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(File.Handle(), &info))
    return (HRESULT)GetLastError();  // the system's number itself, unconverted
  if (size)
    *size = ((UInt64)info.nFileSizeHigh << 32) | info.nFileSizeLow;
  if (cTime)
    *cTime = info.ftCreationTime;
  if (aTime)
    *aTime = info.ftLastAccessTime;
  if (mTime)
    *mTime = info.ftLastWriteTime;
  if (attributes)
    *attributes = info.dwFileAttributes;
  return S_OK;
}

HRESULT CReadFileStream::GetFileProps2(CStreamFileProps *props) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(File.Handle(), &info))
    return (HRESULT)GetLastError();
  props->Size = ((UInt64)info.nFileSizeHigh << 32) | info.nFileSizeLow;
  props->VolumeSerialNumber = info.dwVolumeSerialNumber;
  // Together with the volume serial number, the file index identifies the file on its volume.
  props->FileIndex = ((UInt64)info.nFileIndexHigh << 32) | info.nFileIndexLow;
  props->Reserved = 0;
  // LinkCount is always reported as 1 and is not taken from the query.
  props->LinkCount = 1;
  props->Attributes = info.dwFileAttributes;
  props->CTime = info.ftCreationTime;
  props->ATime = info.ftLastAccessTime;
  props->MTime = info.ftLastWriteTime;
  return S_OK;
}
#endif
