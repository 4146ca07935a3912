// Byte-level building blocks of the 7z container: the variable-length
// NUMBER, fixed-width little-endian integers, bit vectors, defined vectors,
// digests and the 32-byte start record with its CRCs.
//
// The archive writer builds every header from these, and reader tests use
// them directly to handcraft archives that no sane writer would produce
// (wrong CRCs, overlong numbers, odd record orders), so nothing here checks
// that what is written makes sense.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace N7zOut {

// Property ids of the header grammar.
enum : UInt64 {
  kEnd = 0,
  kHeader = 1,
  kArchiveProperties = 2,
  kAdditionalStreamsInfo = 3,
  kMainStreamsInfo = 4,
  kFilesInfo = 5,
  kPackInfo = 6,
  kUnpackInfo = 7,
  kSubStreamsInfo = 8,
  kSize = 9,
  kCrc = 10,
  kFolder = 11,
  kCodersUnpackSize = 12,
  kNumUnpackStream = 13,
  kEmptyStream = 14,
  kEmptyFile = 15,
  kAnti = 16,
  kName = 17,
  kCTime = 18,
  kATime = 19,
  kMTime = 20,
  kWinAttrib = 21,
  kEncodedHeader = 23,
  kStartPos = 24,
  kDummy = 25,
};

constexpr size_t kStartHeaderSize = 32;
extern const Byte kSignature[6];

// CRC-32 (reflected, polynomial 0xEDB88320) as every 7z checksum uses it.
UInt32 Crc32(const void *data, size_t size, UInt32 previous = 0);
inline UInt32 Crc32(const std::vector<Byte> &data) { return Crc32(data.data(), data.size()); }

// Number of bytes WriteNumber uses for `value` (1 to 9).
unsigned NumberSize(UInt64 value);

// A growing byte buffer with the writers of the primitive encodings.
class COutBytes {
 public:
  std::vector<Byte> bytes;

  size_t Size() const { return bytes.size(); }
  void WriteByte(Byte b) { bytes.push_back(b); }
  void WriteBytes(const void *data, size_t size);
  void WriteBytes(const std::vector<Byte> &data) { WriteBytes(data.data(), data.size()); }
  void WriteUInt32(UInt32 value);
  void WriteUInt64(UInt64 value);
  // Shortest NUMBER form of `value`.
  void WriteNumber(UInt64 value);
  // NUMBER in exactly `length` bytes (1 to 9), e.g. an overlong form; the
  // value must fit in that form.
  void WriteNumberWithLength(UInt64 value, unsigned length);
  // ceil(k/8) bytes, entry i in bit (7 - i mod 8) of byte i/8.
  void WriteBitVector(const std::vector<bool> &bits);
  // The all-defined byte 1 when every entry is set, else 0 and the bit vector.
  void WriteDefinedVector(const std::vector<bool> &defined);
  // Defined vector, then one UINT32 per defined entry.
  void WriteDigests(const std::vector<bool> &defined, const std::vector<UInt32> &crcs);
  // A sized record: id, NUMBER byte count, the content.
  void WriteRecord(UInt64 id, const std::vector<Byte> &content);
};

// The fields of the start record, each as stored, so that tests can break
// any one of them.
struct CStartHeader {
  Byte majorVersion = 0;
  Byte minorVersion = 4;
  UInt64 nextHeaderOffset = 0;
  UInt64 nextHeaderSize = 0;
  UInt32 nextHeaderCrc = 0;
};

// The 32-byte start record with the correct start-header CRC over bytes 12-31.
std::vector<Byte> MakeStartHeader(const CStartHeader &header);

// A whole archive around `nextHeader`: start record, `body` (the packed
// streams), then the next-header block, with correct CRCs.
std::vector<Byte> MakeArchive(const std::vector<Byte> &body, const std::vector<Byte> &nextHeader);

}  // namespace N7zOut
