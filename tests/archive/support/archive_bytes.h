// Byte-level helpers for handcrafted 7z archives: the NUMBER encoding,
// little-endian fields, UTF-16 names, and the 32-byte start record with its
// CRCs, so that a test can state a broken header record by record.
#pragma once

#include <string>
#include <vector>

#include <lzma.h>

#include "platform/types.h"

using CBytes = std::vector<Byte>;

inline UInt32 CrcOfBytes(const CBytes &b) { return lzma_crc32(b.data(), b.size(), 0); }

class CRecordWriter {
 public:
  CBytes Bytes;

  CRecordWriter &B(Byte b) {
    Bytes.push_back(b);
    return *this;
  }
  // The format's variable-length NUMBER, in its shortest form.
  CRecordWriter &Num(UInt64 v) {
    unsigned n = 0;
    while (n < 8 && v >= ((UInt64)1 << (7 * (n + 1))))
      n++;
    if (n == 8) {
      B(0xFF);
      return U64(v);
    }
    const Byte high = (Byte)(0xFF00 >> n);  // n leading 1 bits
    B((Byte)(high | (v >> (8 * n))));
    for (unsigned i = 0; i < n; i++)
      B((Byte)(v >> (8 * i)));
    return *this;
  }
  CRecordWriter &U32(UInt32 v) {
    for (int i = 0; i < 4; i++)
      B((Byte)(v >> (8 * i)));
    return *this;
  }
  CRecordWriter &U64(UInt64 v) {
    for (int i = 0; i < 8; i++)
      B((Byte)(v >> (8 * i)));
    return *this;
  }
  CRecordWriter &Raw(const CBytes &b) {
    Bytes.insert(Bytes.end(), b.begin(), b.end());
    return *this;
  }
  // An ASCII name as UTF-16LE with its terminator.
  CRecordWriter &Name(const std::string &s) {
    for (char c : s)
      B((Byte)c).B(0);
    return B(0).B(0);
  }
  // A sized file property record: id, size, content.
  CRecordWriter &Prop(UInt64 id, const CBytes &content) {
    Num(id).Num(content.size());
    return Raw(content);
  }
};

struct CStartRecordFields {
  Byte Major = 0;
  UInt64 NextOffset = 0;
  UInt64 NextSize = 0;
  UInt32 NextCrc = 0;
  bool BreakStartCrc = false;
};

inline CBytes StartRecord(const CStartRecordFields &f) {
  CRecordWriter tail;
  tail.U64(f.NextOffset).U64(f.NextSize).U32(f.NextCrc);
  CRecordWriter w;
  w.Raw({0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}).B(f.Major).B(4);
  w.U32(CrcOfBytes(tail.Bytes) ^ (f.BreakStartCrc ? 1u : 0u)).Raw(tail.Bytes);
  return w.Bytes;
}

// Start record + packed data + next-header block, with correct CRCs.
inline CBytes MakeArchive(const CBytes &packed, const CBytes &nextHeader) {
  CStartRecordFields f;
  f.NextOffset = packed.size();
  f.NextSize = nextHeader.size();
  f.NextCrc = CrcOfBytes(nextHeader);
  CBytes out = StartRecord(f);
  out.insert(out.end(), packed.begin(), packed.end());
  out.insert(out.end(), nextHeader.begin(), nextHeader.end());
  return out;
}
