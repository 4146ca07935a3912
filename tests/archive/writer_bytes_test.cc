// The primitive encodings of the writer's byte helpers, which both the
// writer and handcrafted reader tests rely on.
#include <gtest/gtest.h>

#include "tools/archive_writer/out_bytes.h"
#include "tools/archive_writer/out_header.h"

using namespace N7zOut;

namespace {

struct NumberCase {
  UInt64 value;
  std::vector<Byte> bytes;
};

// Each row sits at a length boundary. The leading 1 bits of the first byte count the extra
// little-endian bytes, and the value's high bits fill the rest of that byte. For example, 0x4000
// needs two extra bytes, so the bytes are 0xC0, then 0x00, 0x40. From 0x0100000000000000 on, 0xFF
// is followed by all eight bytes. NumberSize must match each encoded length.
TEST(WriterBytes, NumberShortestForms) {
  const NumberCase cases[] = {
      {0, {0x00}},
      {0x7F, {0x7F}},
      {0x80, {0x80, 0x80}},
      {0x3FFF, {0xBF, 0xFF}},
      {0x4000, {0xC0, 0x00, 0x40}},
      {0x1FFFFF, {0xDF, 0xFF, 0xFF}},
      {0x200000, {0xE0, 0x00, 0x00, 0x20}},
      {0x7FFFFFFF, {0xF0, 0xFF, 0xFF, 0xFF, 0x7F}},
      {0x00FFFFFFFFFFFFFFull, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x0100000000000000ull, {0xFF, 0, 0, 0, 0, 0, 0, 0, 0x01}},
      {~0ull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const NumberCase &c : cases) {
    COutBytes out;
    out.WriteNumber(c.value);
    EXPECT_EQ(out.bytes, c.bytes) << std::hex << c.value;
    EXPECT_EQ(NumberSize(c.value), c.bytes.size());
  }
}

TEST(WriterBytes, OverlongNumberForms) {
  COutBytes out;
  // Forced lengths give longer forms than the shortest one. The value 5 in three bytes is 0xC0 05
  // 00, and in nine bytes it is 0xFF followed by 5 as eight little-endian bytes.
  out.WriteNumberWithLength(5, 3);
  out.WriteNumberWithLength(5, 9);
  EXPECT_EQ(out.bytes, (std::vector<Byte>{0xC0, 0x05, 0x00, 0xFF, 5, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(WriterBytes, BitAndDefinedVectors) {
  COutBytes out;
  // Flags fill each byte from its most significant bit. The first and eighth flags give 0x81, and
  // the ninth flag starts a new byte, 0x80.
  out.WriteBitVector({true, false, false, false, false, false, false, true, true});
  EXPECT_EQ(out.bytes, (std::vector<Byte>{0x81, 0x80}));

  COutBytes all;
  // When every digest is defined, a single 1 replaces the bit vector and the CRCs follow
  // little-endian.
  all.WriteDigests({true, true}, {0x04030201, 0x08070605});
  EXPECT_EQ(all.bytes, (std::vector<Byte>{1, 1, 2, 3, 4, 5, 6, 7, 8}));

  COutBytes some;
  // Otherwise a 0 comes first, then the bit vector (only the second of three set gives 0x40), then
  // only the defined CRCs.
  some.WriteDigests({false, true, false}, {0, 0xAABBCCDD, 0});
  EXPECT_EQ(some.bytes, (std::vector<Byte>{0, 0x40, 0xDD, 0xCC, 0xBB, 0xAA}));
}

TEST(WriterBytes, StartHeaderCarriesBothCrcs) {
  const std::vector<Byte> next = {kHeader, kEnd};
  const std::vector<Byte> archive = MakeArchive({0xAB}, next);
  ASSERT_EQ(archive.size(), 32u + 1 + 2);
  EXPECT_EQ(std::vector<Byte>(archive.begin(), archive.begin() + 6),
            std::vector<Byte>(kSignature, kSignature + 6));
  EXPECT_EQ(archive[6], 0);  // major version
  auto u32 = [&](size_t at) {
    return UInt32(archive[at]) | UInt32(archive[at + 1]) << 8 | UInt32(archive[at + 2]) << 16 |
           UInt32(archive[at + 3]) << 24;
  };
  // The start CRC covers the 20 bytes from offset 12: the next-header offset, size and CRC. The
  // offset counts from the end of the 32-byte record, so one body byte makes it 1.
  EXPECT_EQ(u32(8), Crc32(archive.data() + 12, 20));
  EXPECT_EQ(archive[12], 1);   // next-header offset: past the one body byte
  EXPECT_EQ(archive[20], 2);   // next-header size
  EXPECT_EQ(u32(28), Crc32(next));
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);  // the standard check value
}

TEST(WriterBytes, FolderRecordsStoreOnlyWhatTheGrammarAsks) {
  // One coder, one input: no counts, no bonds, no packed-stream list.
  COutFolder copy;
  copy.coders.resize(1);
  copy.packedStreams = {0};
  COutBytes a;
  WriteFolder(a, copy);
  // The byte 0x01 gives a one-byte id with no further fields, then comes the id 0x00.
  EXPECT_EQ(a.bytes, (std::vector<Byte>{1, 0x01, 0x00}));

  // Converter bound to LZMA2: one bond, no list; method ids big-endian.
  COutFolder chain;
  chain.coders.resize(2);
  chain.coders[0].methodId = kMethodBcj;
  chain.coders[1].methodId = kMethodLzma2;
  chain.coders[1].properties = {0x18};
  chain.bonds = {{0, 1}};
  chain.packedStreams = {1};
  COutBytes b;
  WriteFolder(b, chain);
  // 0x04 announces a four-byte id without properties. 0x21 announces a one-byte id followed by a
  // properties size and the property 0x18. The bond follows as 0 and 1, and no packed-stream list
  // is written.
  EXPECT_EQ(b.bytes, (std::vector<Byte>{2, 0x04, 0x03, 0x03, 0x01, 0x03, 0x21, 0x21, 0x01,
                                        0x18, 0x00, 0x01}));
  EXPECT_EQ(chain.MainCoder(), 0u);

  // Four inputs: stream counts and the packed-stream list appear.
  COutFolder multi;
  multi.coders.resize(1);
  multi.coders[0].methodId = kMethodBcj2;
  multi.coders[0].numInStreams = 4;
  multi.packedStreams = {0, 1, 2, 3};
  COutBytes c;
  WriteFolder(c, multi);
  // 0x14 marks a four-byte id with stream counts, so 4 in-streams and 1 out-stream follow the id,
  // then the four packed-stream indices.
  EXPECT_EQ(c.bytes, (std::vector<Byte>{1, 0x14, 0x03, 0x03, 0x01, 0x1B, 4, 1, 0, 1, 2, 3}));
}

}  // namespace
