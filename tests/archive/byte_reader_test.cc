// The primitive encodings: NUMBER, counts, bit and defined vectors, and the
// bounds every read keeps.
#include <gtest/gtest.h>

#include "archive/7z/byte_reader.h"
#include "archive/7z/exceptions.h"
#include "archive/support/archive_bytes.h"

namespace {

using namespace NArchive::N7z;

struct CNumberCase {
  CBytes Bytes;
  UInt64 Value;
};

// Leading one bits in the first byte count the extra little-endian bytes, and its remaining low
// bits form the top of the value: 0xE1 has three leading ones, so 02 03 04 give 0x040302 and its
// low bits 0x01 go above them.
const CNumberCase kNumbers[] = {
    {{0x7F}, 127},
    {{0x80, 0x80}, 128},
    {{0xBF, 0xFF}, 0x3FFF},
    {{0xC0, 0x00, 0x40}, 0x4000},
    {{0xE1, 0x02, 0x03, 0x04}, 0x01040302},
    {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ~(UInt64)0},
};

TEST(ByteReader, NumbersDecodeAndRoundTrip) {
  for (const auto &c : kNumbers) {
    C7zByteReader in(c.Bytes.data(), c.Bytes.size());
    EXPECT_EQ(in.ReadNumber(), c.Value);
    EXPECT_TRUE(in.AtEnd());
  }
  // The test writer's encoding agrees for values of every length.
  for (unsigned shift = 0; shift < 64; shift++) {
    // Powers of two plus 3 cover every bit length from 3 to 64, so every encoded length from one
    // to nine bytes is written and read back.
    const UInt64 v = ((UInt64)1 << shift) + 3;
    CRecordWriter w;
    w.Num(v);
    C7zByteReader in(w.Bytes.data(), w.Bytes.size());
    EXPECT_EQ(in.ReadNumber(), v);
    EXPECT_TRUE(in.AtEnd());
  }
}

// 0xFE has seven leading ones and no spare low bit, so the seven following bytes alone form the
// value.
TEST(ByteReader, FirstByte0xFETakesEightBytes) {
  const CBytes b = {0xFE, 1, 2, 3, 4, 5, 6, 7};
  C7zByteReader in(b.data(), b.size());
  EXPECT_EQ(in.ReadNumber(), 0x07060504030201ull);
}

// 0xC0 announces two more bytes but only one follows; ReadUInt32 needs four; the record's leading
// 0x05 asks for more than the two bytes after it.
TEST(ByteReader, ReadsPastTheEndAreMalformed) {
  const CBytes cut = {0xC0, 0x00};
  C7zByteReader a(cut.data(), cut.size());
  EXPECT_THROW(a.ReadNumber(), CInArchiveException);
  C7zByteReader b(cut.data(), cut.size());
  EXPECT_THROW(b.ReadUInt32(), CInArchiveException);
  C7zByteReader c(cut.data(), cut.size());
  EXPECT_THROW(c.Skip(3), CInArchiveException);
  C7zByteReader d(cut.data(), cut.size());
  d.Skip(2);
  EXPECT_THROW(d.ReadByte(), CInArchiveException);
  const CBytes record = {0x05, 1, 2};
  C7zByteReader e(record.data(), record.size());
  EXPECT_THROW(e.SkipRecord(), CInArchiveException);
}

// 0x80000000 is one past the largest count, so ReadCount refuses it as unsupported while
// ReadNumber decodes the same bytes.
TEST(ByteReader, CountAbove0x7FFFFFFFIsUnsupportedButNumberIsFine) {
  CRecordWriter w;
  w.Num(0x80000000u);
  C7zByteReader count(w.Bytes.data(), w.Bytes.size());
  EXPECT_THROW(count.ReadCount(), CUnsupportedFeatureException);
  C7zByteReader number(w.Bytes.data(), w.Bytes.size());
  EXPECT_EQ(number.ReadNumber(), 0x80000000u);
  CRecordWriter max;
  max.Num(0x7FFFFFFF);
  C7zByteReader ok(max.Bytes.data(), max.Bytes.size());
  EXPECT_EQ(ok.ReadCount(), 0x7FFFFFFFu);
}

TEST(ByteReader, BitVectorIsMostSignificantBitFirst) {
  // 0xA0 is 1010 0000 and the top bit of 0x80 supplies bit 8, so bits 0, 2 and 8 are set and both
  // bytes are used.
  const CBytes b = {0xA0, 0x80};
  C7zByteReader in(b.data(), b.size());
  CGrowVector<bool> bits;
  in.ReadBitVector(9, bits);
  ASSERT_EQ(bits.Size(), 9u);
  EXPECT_TRUE(bits[0]);
  EXPECT_FALSE(bits[1]);
  EXPECT_TRUE(bits[2]);
  EXPECT_TRUE(bits[8]);
  EXPECT_EQ(CountSet(bits), 3u);
  EXPECT_TRUE(in.AtEnd());
}

TEST(ByteReader, VectorLongerThanTheBufferIsRefusedBeforeAllocating) {
  // Two bytes hold only 16 bits, so a 17-bit vector is refused with nothing reserved.
  const CBytes b = {0xFF, 0xFF};
  C7zByteReader in(b.data(), b.size());
  CGrowVector<bool> bits;
  EXPECT_THROW(in.ReadBitVector(17, bits), CInArchiveException);
  EXPECT_EQ(bits.Capacity(), 0u);
  EXPECT_THROW(in.RequireRoomForBytes(0x7FFFFFFF, 8), CInArchiveException);
  in.RequireRoomForBits(16, 1);
}

TEST(ByteReader, DefinedVectorHead) {
  // A leading 1 marks all items defined and leaves the vector empty; a leading 0 is followed by a
  // bit vector, here 0x40 marking only item 1.
  const CBytes all = {0x01};
  C7zByteReader a(all.data(), all.size());
  CGrowVector<bool> defined;
  EXPECT_TRUE(a.ReadDefinedVectorHead(5, defined));
  EXPECT_TRUE(defined.IsEmpty());
  const CBytes some = {0x00, 0x40};
  C7zByteReader s(some.data(), some.size());
  EXPECT_FALSE(s.ReadDefinedVectorHead(2, defined));
  ASSERT_EQ(defined.Size(), 2u);
  EXPECT_FALSE(defined[0]);
  EXPECT_TRUE(defined[1]);
}

}  // namespace
