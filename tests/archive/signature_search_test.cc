// Where the header reader finds a start record: at the initial position,
// anywhere up to the search limit, never past it, the lowest valid offset
// first, and across the seams between search reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "archive/support/header_builder.h"
#include "archive/support/read_archive.h"

namespace {

using NArchive::N7z::C7zDatabase;

struct CSearchCase {
  const char *Name;
  UInt64 Prefix;                 // bytes before the archive
  std::optional<UInt64> Limit;   // none: search to the end
  UInt32 MaxRead;                // bytes per read call of the stream
  bool FalseRecordFirst;         // a signature with a wrong CRC just before
  HRESULT Open;
};

const CSearchCase kSearchCases[] = {
    {"AtZeroWithLimitZero", 0, 0, 0xFFFFFFFF, false, S_OK},
    {"AfterPrefixWithLimitZero", 1, 0, 0xFFFFFFFF, false, S_FALSE},
    {"ExactlyAtSmallLimit", 100, 100, 0xFFFFFFFF, false, S_OK},
    {"OneBytePastSmallLimit", 101, 100, 0xFFFFFFFF, false, S_FALSE},
    {"ExactlyAtLimitAfterManyReads", 100000, 100000, 0xFFFFFFFF, false, S_OK},
    {"OneBytePastLimitAfterManyReads", 100001, 100000, 0xFFFFFFFF, false, S_FALSE},
    {"AcrossTheFirstReadSeam", 0x7FE0 - 7, std::nullopt, 0xFFFFFFFF, false, S_OK},
    {"ShortReadsEveryFewBytes", 1000, std::nullopt, 13, false, S_OK},
    {"FalseSignatureBeforeRealOne", 500, 8u << 20, 0xFFFFFFFF, true, S_OK},
    {"FalseSignatureAtZero", 0, 8u << 20, 0xFFFFFFFF, true, S_OK},
};

class SignatureSearch : public ::testing::TestWithParam<CSearchCase> {};

TEST_P(SignatureSearch, FindsTheLowestOffsetWithinTheLimit) {
  const CSearchCase &c = GetParam();
  const CBytes archive = BuildArchive({});
  CBytes bytes(c.Prefix, 0);
  if (c.FalseRecordFirst) {
    CStartRecordFields f;
    f.BreakStartCrc = true;
    const CBytes broken = StartRecord(f);
    // Overlaps the real record's start when the prefix is short.
    const UInt64 at = c.Prefix >= 32 ? c.Prefix - 32 : 0;
    bytes.resize(std::max<UInt64>(bytes.size(), at + 32));
    std::copy(broken.begin(), broken.end(), bytes.begin() + (long)at);
    bytes.resize(c.Prefix);
  }
  bytes.insert(bytes.end(), archive.begin(), archive.end());
  // A second valid archive later on is never considered.
  bytes.insert(bytes.end(), archive.begin(), archive.end());

  CRef<CMemoryStream> stream(new CMemoryStream(bytes));
  stream->MaxRead = c.MaxRead;
  NArchive::N7z::C7zHeaderReader reader;
  const UInt64 *limit = c.Limit ? &*c.Limit : nullptr;
  ASSERT_EQ(reader.Open(stream, limit), c.Open);
  if (c.Open != S_OK)
    return;
  const UInt64 expected = c.Prefix;
  EXPECT_EQ(reader.ArchiveStart(), expected);
  UInt64 pos = 0;
  ASSERT_EQ(stream->Seek(0, 1, &pos), S_OK);
  EXPECT_EQ(pos, expected + 32);  // left just after the start record
  C7zDatabase db;
  EXPECT_EQ(reader.ReadDatabase(db), S_OK);
  EXPECT_EQ(db.NumItems(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Offsets, SignatureSearch, ::testing::ValuesIn(kSearchCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(SignatureSearch, CountsFromTheStreamsInitialPosition) {
  CBytes bytes(200, 0);
  const CBytes archive = BuildArchive({});
  bytes.insert(bytes.end(), archive.begin(), archive.end());
  CRef<CMemoryStream> stream(new CMemoryStream(bytes));
  ASSERT_EQ(stream->Seek(150, 0, nullptr), S_OK);
  NArchive::N7z::C7zHeaderReader reader;
  const UInt64 limit = 50;
  ASSERT_EQ(reader.Open(stream, &limit), S_OK);
  EXPECT_EQ(reader.ArchiveStart(), 200u);
  ASSERT_EQ(stream->Seek(150, 0, nullptr), S_OK);
  const UInt64 tooShort = 49;
  EXPECT_EQ(reader.Open(stream, &tooShort), S_FALSE);
}

TEST(SignatureSearch, StreamWithoutSignatureIsNoArchive) {
  CRef<CMemoryStream> stream(new CMemoryStream(CBytes(70000, 0x37)));
  NArchive::N7z::C7zHeaderReader reader;
  EXPECT_EQ(reader.Open(stream, nullptr), S_FALSE);
}

TEST(SignatureSearch, ReadErrorIsReturned) {
  CRef<CMemoryStream> stream(new CMemoryStream(CBytes(100000, 0)));
  stream->FailFrom = 40000;
  stream->ReadError = E_ABORT;
  NArchive::N7z::C7zHeaderReader reader;
  EXPECT_EQ(reader.Open(stream, nullptr), E_ABORT);
}

}  // namespace

namespace {

TEST(HeaderReaderStream, KeptOnlyAfterASuccessfulOpenAndReleasedWithTheReader) {
  CRef<CMemoryStream> stream(new CMemoryStream(CBytes(100, 0)));
  {
    NArchive::N7z::C7zHeaderReader reader;
    EXPECT_EQ(reader.Open(stream, nullptr), S_FALSE);
    EXPECT_EQ(stream->RefCount(), 1u);
  }
  CRef<CMemoryStream> archive(new CMemoryStream(BuildArchive({})));
  {
    NArchive::N7z::C7zHeaderReader reader;
    ASSERT_EQ(reader.Open(archive, nullptr), S_OK);
    EXPECT_EQ(archive->RefCount(), 2u);
  }
  EXPECT_EQ(archive->RefCount(), 1u);
}

}  // namespace
