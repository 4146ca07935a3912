/*
 * Implements the bounded reads of C7zByteReader. Each read compares its request with the bytes
 * left between _pos and _size before it touches memory, and raises CInArchiveException through
 * ThrowIncorrect when too few remain. Multi-byte integers are little-endian. ReadNumber decodes
 * the variable-length NUMBER of the format, and the count, record and vector reads are built on it
 * and on ReadByte.
 */
#include "archive/7z/byte_reader.h"

#include <cstring>

#include "archive/7z/exceptions.h"
#include "archive/7z/format.h"

namespace NArchive {
namespace N7z {

Byte C7zByteReader::ReadByte() {
  if (_pos >= _size)
    ThrowIncorrect();
  return _start[_pos++];
}

void C7zByteReader::ReadBytes(Byte *out, UInt64 n) {
  // The request is compared with the bytes remaining rather than by adding n to _pos, so a huge n
  // read from the header cannot wrap around.
  if (n > _size - _pos)
    ThrowIncorrect();
  if (n != 0)
    std::memcpy(out, _start + _pos, (std::size_t)n);
  _pos += n;
}

void C7zByteReader::Skip(UInt64 n) {
  if (n > _size - _pos)
    ThrowIncorrect();
  _pos += n;
}

UInt32 C7zByteReader::ReadUInt32() {
  if (_size - _pos < 4)
    ThrowIncorrect();
  const Byte *p = _start + _pos;
  _pos += 4;
  return (UInt32)p[0] | ((UInt32)p[1] << 8) | ((UInt32)p[2] << 16) | ((UInt32)p[3] << 24);
}

UInt64 C7zByteReader::ReadUInt64() {
  const UInt64 low = ReadUInt32();
  const UInt64 high = ReadUInt32();
  return low | (high << 32);
}

UInt64 C7zByteReader::ReadNumber() {
  const Byte first = ReadByte();
  // n = number of leading 1 bits of the first byte = count of extra bytes.
  Byte mask = 0x80;
  UInt64 value = 0;
  // Example: first byte 0xC1 has two leading 1 bits, so two bytes follow, say 0x34 and 0x12; they
  // give 0x1234, and at n = 2 the low bits of the first byte (0x01) go above them, giving
  // 0x011234.
  for (unsigned n = 0; n < 8; n++) {
    if ((first & mask) == 0) {
      const UInt64 high = first & (mask - 1u);
      return value | (high << (8 * n));
    }
    value |= (UInt64)ReadByte() << (8 * n);
    mask >>= 1;
  }
  // Reached only for a first byte of 0xFF: all eight bits are set, so eight bytes follow and form
  // the whole value.
  return value;
}

UInt32 C7zByteReader::ReadCount() {
  const UInt64 value = ReadNumber();
  if (value > kMaxCount)
    ThrowUnsupported();
  return (UInt32)value;
}

void C7zByteReader::SkipRecord() { Skip(ReadNumber()); }

void C7zByteReader::RequireRoomForBits(UInt64 count, UInt64 bitsPerEntry) const {
  // count <= 0x7FFFFFFF and bitsPerEntry <= 64 in every use: no overflow.
  const UInt64 bytes = (count * bitsPerEntry + 7) / 8;
  if (bytes > _size - _pos)
    ThrowIncorrect();
}

void C7zByteReader::ReadBitVector(UInt32 k, CGrowVector<bool> &bits) {
  RequireRoomForBits(k, 1);
  bits.Clear();
  bits.Reserve(k);
  Byte b = 0;
  for (UInt32 i = 0; i < k; i++) {
    if ((i & 7) == 0)
      b = ReadByte();
    bits.Add((b & (0x80 >> (i & 7))) != 0);
  }
}

bool C7zByteReader::ReadDefinedVectorHead(UInt32 k, CGrowVector<bool> &defined) {
  defined.Clear();
  if (ReadByte() != 0)
    return true;
  ReadBitVector(k, defined);
  return false;
}

UInt32 CountSet(const CGrowVector<bool> &bits) {
  UInt32 n = 0;
  for (bool b : bits)
    n += b ? 1 : 0;
  return n;
}

}  // namespace N7z
}  // namespace NArchive
