// Output file of one extracted item that hashes every byte written to it
// (SHA-512, before the bytes reach the disk) and, on close, compares the
// digest with the built-in table's entry for the item's name. An item whose
// name is not in the table, or whose digest differs, fails.
#pragma once

#include "common/stream_interfaces.h"
#include "common/text_string.h"
#include "extract/file_handle.h"
#include "platform/sha512.h"

struct CFileDigest {
  CSha512 Hash;
  WString Name;  // the key under which the expected digest is looked up
};

class CVerifiedOutFile : public ISeekableWriter {
 public:
  COMPONENT_ANSWERS(ISeekableWriter)

  CVerifiedOutFile() = default;
  virtual ~CVerifiedOutFile() { delete _digest; }

  // Prepares the digest and creates the file; works once per object.
  bool Open(const wchar_t *path, bool replace, const WString &name);
  // Checks the digest, then closes the file. A failed check returns E_FAIL
  // and leaves the file open until the object is destroyed.
  HRESULT Close();

  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override;
  HRESULT Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) override;
  HRESULT SetSize(UInt64 newSize) override;

  CFileHandle File;
  UInt64 WrittenTotal = 0;

 private:
  CFileDigest *_digest = nullptr;
  bool _opened = false;
};
