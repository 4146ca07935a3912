/*
 * Windows side of the verified output file. Open creates the SHA-512 state and the output file.
 * Each Write hashes its bytes before writing them. Close finishes the hash, compares it with the
 * expected digest looked up by item name, and only then closes the handle. Seek and SetSize act on
 * the handle alone and leave the hash untouched.
 */
#ifdef _WIN32
#include "extract/verified_out_file.h"

#include <cstring>

#include "extract/digest_lookup.h"
#include "extract/read_file_stream.h"

bool CVerifiedOutFile::Open(const wchar_t *path, bool replace, const WString &name) {
  // Open works once: a reused object would mix two items in one digest.
  if (_digest || _opened)
    return false;
  // The flag is set before Init and file creation, so a failed Open still blocks any retry on this
  // object.
  _opened = true;
  _digest = new CFileDigest;
  _digest->Name = name;
  if (!_digest->Hash.Init())
    return false;
  WrittenTotal = 0;
  return File.CreateForWriting(path, replace);
}

HRESULT CVerifiedOutFile::Write(const void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  // Close deletes the digest after a match, so a later Write fails here with nothing written.
  if (!_digest || !_digest->Hash.Update(data, size))
    return E_FAIL;
  UInt32 done = 0;
  const bool ok = File.WriteFully(data, size, &done);
  WrittenTotal += done;
  if (processed)
    *processed = done;
  return ok ? S_OK : ResultFromLastError();
}

HRESULT CVerifiedOutFile::Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) {
  return SeekFile(File, offset, origin, newPosition);
}

HRESULT CVerifiedOutFile::SetSize(UInt64 newSize) {
  // The current position is saved and restored around SetLength, so the next Write continues where
  // the last one stopped.
  UInt64 position = 0;
  if (!File.Seek(0, FILE_CURRENT, &position))
    return E_FAIL;
  if (!File.SetLength(newSize))
    return E_FAIL;
  UInt64 back = 0;
  if (!File.Seek((Int64)position, FILE_BEGIN, &back))
    return E_FAIL;
  return S_OK;
}

HRESULT CVerifiedOutFile::Close() {
  if (!_digest)
    return E_FAIL;
  Byte computed[CSha512::kDigestSize];
  UInt32 length = 0;
  if (!_digest->Hash.Final(computed, &length))
    return E_FAIL;
  Byte expected[kDigestSize];
  // An item name missing from the table fails here, just like a mismatch does.
  if (!LookupExpectedDigest(_digest->Name, expected))
    return E_FAIL;
  if (length != kDigestSize || std::memcmp(computed, expected, kDigestSize) != 0)
    return E_FAIL;
  delete _digest;
  _digest = nullptr;
  return File.Close() ? S_OK : ResultFromLastError();
}
#endif
