/*
 * Wraps C stdio files in the tools' seekable reader and byte writer interfaces, with OpenToolFile
 * turning a UTF-8 path into a wide name on Windows and opening it in binary mode. Each wrapper
 * takes over the FILE it is given and closes it when destroyed; the writer also remembers any
 * short write so that Close can report it.
 */
#include "tools/common/std_file_streams.h"

#include <cerrno>

#ifdef _WIN32
#include <vector>
#endif

std::FILE *OpenToolFile(const std::string &path, bool write) {
#ifdef _WIN32
  // Passing -1 as the length makes the count include the terminator. When conversion fails n is 0,
  // and the one-element buffer stays a zero-filled, empty name.
  const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide(n > 0 ? n : 1);
  MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
  return _wfopen(wide.data(), write ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

// A short count is not an error. Zero bytes with the stream's error flag set gives E_FAIL, while
// zero bytes at end of file gives S_OK with *processed 0.
HRESULT CStdFileReader::Read(void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  if (size == 0)
    return S_OK;
  const size_t got = std::fread(data, 1, size, _file);
  if (processed)
    *processed = (UInt32)got;
  if (got == 0 && std::ferror(_file))
    return E_FAIL;
  return S_OK;
}

// Origins 0, 1 and 2 index kOrigins as SEEK_SET, SEEK_CUR and SEEK_END.
HRESULT CStdFileReader::Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) {
  if (origin > 2)
    return STG_E_INVALIDFUNCTION;
  static const int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
#ifdef _WIN32
  if (_fseeki64(_file, offset, kOrigins[origin]) != 0)
    return E_FAIL;
  const Int64 position = _ftelli64(_file);
#else
  if (fseeko(_file, (off_t)offset, kOrigins[origin]) != 0)
    return HResultFromSystemError((UInt32)errno);
  const Int64 position = ftello(_file);
#endif
  if (position < 0)
    return E_FAIL;
  if (newPosition)
    *newPosition = (UInt64)position;
  return S_OK;
}

HRESULT CStdFileWriter::Write(const void *data, UInt32 size, UInt32 *processed) {
  const size_t done = size ? std::fwrite(data, 1, size, _file) : 0;
  if (processed)
    *processed = (UInt32)done;
  // The failure flag stays set, so a later Close returns false even after successful writes.
  if (done != size) {
    _failed = true;
    return E_FAIL;
  }
  return S_OK;
}

// Closing clears _file, so further calls, including the destructor's, only report the remembered
// result.
bool CStdFileWriter::Close() {
  if (!_file)
    return !_failed;
  const bool ok = std::fclose(_file) == 0 && !_failed;
  _file = nullptr;
  return ok;
}
