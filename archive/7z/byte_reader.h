// C7zByteReader: a bounded reader over header bytes it does not own. Every
// read that would pass the end raises CInArchiveException, so the record
// grammar can read straight ahead and never checks lengths itself.
//
// Besides the primitive reads it offers the vector encodings of the format
// (bit vector, defined vector) and the "room for" checks: a count read from
// the header is compared with the bytes left before anything is allocated
// for it, so a tiny hostile header cannot make the reader reserve gigabytes.
#pragma once

#include "common/vectors.h"
#include "platform/types.h"

namespace NArchive {
namespace N7z {

class C7zByteReader {
 public:
  C7zByteReader() = default;
  C7zByteReader(const Byte *start, UInt64 size) : _start(start), _size(size), _pos(0) {}

  const Byte *Start() const { return _start; }
  const Byte *Current() const { return _start + _pos; }
  UInt64 Size() const { return _size; }
  UInt64 Position() const { return _pos; }
  UInt64 Remaining() const { return _size - _pos; }
  bool AtEnd() const { return _pos == _size; }
  void SkipToEnd() { _pos = _size; }
  // Used by the buffer stack when a sub-window is left; the window lay
  // inside what was left, so this never passes the end (and must not
  // throw: it runs in destructors).
  void Advance(UInt64 n) { _pos = n < _size - _pos ? _pos + n : _size; }

  Byte ReadByte();
  void ReadBytes(Byte *out, UInt64 n);
  void Skip(UInt64 n);
  UInt32 ReadUInt32();
  UInt64 ReadUInt64();
  UInt64 ReadNumber();
  // A NUMBER that counts entries: above 0x7FFFFFFF is unsupported.
  UInt32 ReadCount();
  // A NUMBER n, then n bytes skipped.
  void SkipRecord();

  // Raises CInArchiveException unless `count` entries of at least
  // `bitsPerEntry` bits each can still follow in this buffer.
  void RequireRoomForBits(UInt64 count, UInt64 bitsPerEntry) const;
  void RequireRoomForBytes(UInt64 count, UInt64 bytesPerEntry) const {
    RequireRoomForBits(count, bytesPerEntry * 8);
  }

  // BIT VECTOR of k entries, most significant bit first.
  void ReadBitVector(UInt32 k, CGrowVector<bool> &bits);
  // The all-defined byte of a DEFINED VECTOR, and the bit vector behind it
  // when it is 0. Returns true when every entry is defined; `defined` is
  // then left empty so that the caller can check room for the values
  // before it spends memory on k flags.
  bool ReadDefinedVectorHead(UInt32 k, CGrowVector<bool> &defined);

 private:
  const Byte *_start = nullptr;
  UInt64 _size = 0;
  UInt64 _pos = 0;
};

UInt32 CountSet(const CGrowVector<bool> &bits);

}  // namespace N7z
}  // namespace NArchive
