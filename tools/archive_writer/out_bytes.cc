// Primitive encodings of the 7z container (see out_bytes.h).
#include "tools/archive_writer/out_bytes.h"

#include <lzma.h>

namespace N7zOut {

const Byte kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};

UInt32 Crc32(const void *data, size_t size, UInt32 previous) {
  return lzma_crc32(static_cast<const uint8_t *>(data), size, previous);
}

// Gives the byte length of a 7z number: 200 fails the n = 0 limit of 128 but fits the n = 1 limit
// of 16384, so it takes 2 bytes; values from 2^56 up take 9.
unsigned NumberSize(UInt64 value) {
  // n extra bytes hold 8n low bits plus (7 - n) bits in the first byte.
  for (unsigned n = 0; n < 8; n++)
    if (value < (UInt64(1) << (7 * (n + 1))))
      return n + 1;
  return 9;
}

void COutBytes::WriteBytes(const void *data, size_t size) {
  const Byte *p = static_cast<const Byte *>(data);
  bytes.insert(bytes.end(), p, p + size);
}

void COutBytes::WriteUInt32(UInt32 value) {
  for (int i = 0; i < 4; i++)
    WriteByte(Byte(value >> (8 * i)));
}

void COutBytes::WriteUInt64(UInt64 value) {
  for (int i = 0; i < 8; i++)
    WriteByte(Byte(value >> (8 * i)));
}

void COutBytes::WriteNumber(UInt64 value) { WriteNumberWithLength(value, NumberSize(value)); }

void COutBytes::WriteNumberWithLength(UInt64 value, unsigned length) {
  const unsigned n = length - 1;  // bytes after the first
  // Nine bytes: the first byte is all ones and the whole value follows little-endian.
  if (n == 8) {
    WriteByte(0xFF);
    WriteUInt64(value);
    return;
  }
  // The first byte: n one-bits on top, then the bits of the value above
  // the 8n low bits that the following bytes carry.
  const Byte mask = Byte(0xFF00 >> n);
  // Tracing 200 with length 2: n is 1, the mask is 0x80 and high is 0, so 0x80 then 0xC8 are
  // written; for n = 0 the mask is 0 and the byte is the value itself.
  const Byte high = n == 0 ? Byte(value) : Byte(value >> (8 * n));
  WriteByte(Byte(mask | (high & ~mask & 0xFF)));
  for (unsigned i = 0; i < n; i++)
    WriteByte(Byte(value >> (8 * i)));
}

void COutBytes::WriteBitVector(const std::vector<bool> &bits) {
  Byte current = 0;
  size_t i = 0;
  for (; i < bits.size(); i++) {
    // Bits are packed most significant first, so 10 bits give two bytes with the last six bits
    // zero.
    if (bits[i])
      current |= Byte(0x80 >> (i % 8));
    if (i % 8 == 7) {
      WriteByte(current);
      current = 0;
    }
  }
  if (i % 8 != 0)
    WriteByte(current);
}

void COutBytes::WriteDefinedVector(const std::vector<bool> &defined) {
  bool all = true;
  for (bool d : defined)
    all = all && d;
  // When every entry is defined, and also for an empty vector, the single byte 1 replaces the bit
  // vector.
  if (all) {
    WriteByte(1);
    return;
  }
  WriteByte(0);
  WriteBitVector(defined);
}

void COutBytes::WriteDigests(const std::vector<bool> &defined, const std::vector<UInt32> &crcs) {
  WriteDefinedVector(defined);
  // Only defined entries get a CRC, and the loop stops at the shorter of the two vectors.
  for (size_t i = 0; i < defined.size() && i < crcs.size(); i++)
    if (defined[i])
      WriteUInt32(crcs[i]);
}

void COutBytes::WriteRecord(UInt64 id, const std::vector<Byte> &content) {
  WriteNumber(id);
  WriteNumber(content.size());
  WriteBytes(content);
}

std::vector<Byte> MakeStartHeader(const CStartHeader &header) {
  COutBytes out;
  out.WriteBytes(kSignature, sizeof kSignature);
  out.WriteByte(header.majorVersion);
  out.WriteByte(header.minorVersion);
  // The placeholder sits at offsets 8 to 11, after the 6-byte signature and the two version bytes.
  out.WriteUInt32(0);  // start-header CRC, filled below
  out.WriteUInt64(header.nextHeaderOffset);
  out.WriteUInt64(header.nextHeaderSize);
  out.WriteUInt32(header.nextHeaderCrc);
  // The start-header CRC covers the 20 bytes from offset 12: next-header offset, size and CRC.
  const UInt32 crc = Crc32(out.bytes.data() + 12, 20);
  for (int i = 0; i < 4; i++)
    out.bytes[8 + i] = Byte(crc >> (8 * i));
  return out.bytes;
}

std::vector<Byte> MakeArchive(const std::vector<Byte> &body, const std::vector<Byte> &nextHeader) {
  CStartHeader start;
  // The offset counts from the end of the 32-byte start header, so it equals the body's size.
  start.nextHeaderOffset = body.size();
  start.nextHeaderSize = nextHeader.size();
  start.nextHeaderCrc = Crc32(nextHeader);
  std::vector<Byte> archive = MakeStartHeader(start);
  archive.insert(archive.end(), body.begin(), body.end());
  archive.insert(archive.end(), nextHeader.begin(), nextHeader.end());
  return archive;
}

}  // namespace N7zOut
