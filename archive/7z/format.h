// Byte-level constants of the 7z container as this reader accepts it:
// the start record, the property ids of the header grammar and the limits
// that decide whether an archive is read.
//
// Why the limits are what they are:
// - Counts are held as unsigned 32-bit values; anything above 0x7FFFFFFF
//   is refused as an unsupported feature so that later sums of counts and
//   the +1 closing entries of the folder arrays cannot wrap.
// - 64 coders and 64 input streams per folder bound the bond bookkeeping
//   of one folder to small fixed tables; only 32 coders can be decoded.
// - The next-header size is capped at 2^62 so that offset + size (offset
//   read as non-negative signed) never wraps 64 bits.
// - Four stacked buffers are enough for the deepest nesting the grammar
//   reaches (header block, file property window, external buffer).
#pragma once

#include "platform/types.h"

namespace NArchive {
namespace N7z {

constexpr unsigned kSignatureSize = 6;
constexpr Byte kSignature[kSignatureSize] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr unsigned kStartRecordSize = 32;
constexpr Byte kMajorVersion = 0;

// Field offsets inside the 32-byte start record.
constexpr unsigned kStartRecordMajorVersion = 6;
constexpr unsigned kStartRecordCrc = 8;
constexpr unsigned kStartRecordCrcFrom = 12;  // the CRC covers bytes 12..31
constexpr unsigned kStartRecordNextOffset = 12;
constexpr unsigned kStartRecordNextSize = 20;
constexpr unsigned kStartRecordNextCrc = 28;

// Property ids of the header grammar.
enum : UInt64 {
  k7zEnd = 0,
  k7zHeader = 1,
  k7zArchiveProperties = 2,
  k7zAdditionalStreamsInfo = 3,
  k7zMainStreamsInfo = 4,
  k7zFilesInfo = 5,
  k7zPackInfo = 6,
  k7zUnpackInfo = 7,
  k7zSubStreamsInfo = 8,
  k7zSize = 9,
  k7zCrc = 10,
  k7zFolder = 11,
  k7zCodersUnpackSize = 12,
  k7zNumUnpackStream = 13,
  k7zEmptyStream = 14,
  k7zEmptyFile = 15,
  k7zAnti = 16,
  k7zName = 17,
  k7zCTime = 18,
  k7zATime = 19,
  k7zMTime = 20,
  k7zWinAttrib = 21,
  k7zEncodedHeader = 23,
  k7zStartPos = 24,
  k7zDummy = 25,
};

// File property ids above this value are never known ones.
constexpr UInt64 kMaxKnownPropertyRange = 0x40000000;

constexpr UInt32 kMaxCount = 0x7FFFFFFF;
constexpr UInt32 kMaxCodersInFolder = 64;
constexpr UInt32 kMaxInStreamsInFolder = 64;
constexpr UInt32 kMaxInStreamsPerCoder = 64;
constexpr unsigned kMaxMethodIdSize = 8;
constexpr UInt64 kMaxNextHeaderSize = (UInt64)1 << 62;
constexpr UInt32 kMaxDecodableCoders = 32;
constexpr UInt32 kMaxHeaderBuffers = 4;
constexpr UInt32 kSignatureSearchBuffer = 0x8000;
constexpr UInt32 kNoFolder = 0xFFFFFFFF;

// Coder flags byte of a FOLDER record.
constexpr Byte kCoderIdSizeMask = 0x0F;
constexpr Byte kCoderHasStreamCounts = 0x10;
constexpr Byte kCoderHasProperties = 0x20;
constexpr Byte kCoderReservedBits = 0xC0;

// The 7z format's AES method: only recognised to report items as
// encrypted; no coder exists for it.
constexpr UInt64 kMethodIdAes = 0x06F10701;

// A packed header (or an additional-streams buffer) may not declare more
// output than this many bytes per packed byte that is really present in the
// stream. LZMA cannot exceed about 7100:1 (a rep-match of 273 bytes costs at
// least ~0.3 bits with 11-bit probabilities); LZMA2 and the filters stay
// below that, so twice that ratio refuses only declarations that no coder
// of this system can produce, before the buffer is reserved.
constexpr UInt64 kMaxPackedHeaderRatio = 1 << 14;

}  // namespace N7z
}  // namespace NArchive
