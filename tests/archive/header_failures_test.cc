// Every failure class of the header reader on small handcrafted archives:
// what the open and read results are, and which status flags are set.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "archive/support/header_builder.h"
#include "archive/support/read_archive.h"

namespace {

using NArchive::N7z::C7zDatabase;

// Bit values that are ORed together in each case's Flags. The parameterized test checks every one
// of the five status flags against its bit, so a row must list exactly the flags it expects; an
// extra flag or a missing one both fail.
enum Flags : unsigned {
  kArc = 1,       // is archive
  kHdrErr = 2,    // header error
  kEnd = 4,       // unexpected end
  kWarn = 8,      // unsupported feature warning
  kUnsup = 16,    // unsupported feature error
};

// One table row. Make rebuilds the input bytes each time the case runs, Read is the expected
// database-read result, and Flags is the expected set of status bits from the enum above.
struct CFailureCase {
  const char *Name;
  std::function<CBytes()> Make;
  HRESULT Read;
  unsigned Flags;
};

// Starts from default knobs, which build the standard valid archive (the ValidArchive row), and
// lets the lambda change fields. A case therefore differs from the valid archive only in what its
// lambda edits.
CBytes WithKnobs(const std::function<void(CHeaderKnobs &)> &edit) {
  CHeaderKnobs k;
  edit(k);
  return BuildArchive(k);
}

// Builds only a start record, with the lambda's edits. With no edits this is accepted as an empty
// archive (the EmptyArchive row).
CBytes WithStart(const std::function<void(CStartRecordFields &)> &edit) {
  CStartRecordFields f;
  edit(f);
  return StartRecord(f);
}

// A valid archive whose next-header block is `header` as given.
CBytes WithHeader(const CBytes &header) { return MakeArchive({}, header); }

// Wraps content as one file-property record with the given id, ready to be placed in
// ExtraFileProps.
CBytes FileProp(UInt64 id, const CBytes &content) {
  CRecordWriter w;
  w.Prop(id, content);
  return w.Bytes;
}

// A folder record of `n` Copy coders chained by bonds (coder i+1 feeds
// input i), so that every rule but the count holds.
CBytes ChainOfCoders(UInt32 n) {
  // The count comes first, then two bytes per coder, then n-1 bond pairs. For n = 3 the bonds are
  // (0,1) and (1,2).
  CRecordWriter w;
  w.Num(n);
  for (UInt32 i = 0; i < n; i++)
    w.B(0x01).B(0x00);
  // Written as i + 1 < n so that n = 0 writes no bonds instead of wrapping the unsigned n - 1.
  for (UInt32 i = 0; i + 1 < n; i++)
    w.Num(i).Num(i + 1);
  return w.Bytes;
}

// For every row the helper's Open must return S_OK. Whether the bytes were taken as an archive
// shows only in Read and the kArc bit.
const CFailureCase kCases[] = {
    {"ValidArchive", [] { return BuildArchive({}); }, S_OK, kArc},
    {"EmptyArchive", [] { return WithStart([](CStartRecordFields &) {}); }, S_OK, kArc},

    // Not accepted as a 7z archive.
    {"MajorVersion1", [] { return WithStart([](auto &f) { f.Major = 1; }); }, S_FALSE, 0},
    {"NegativeOffset", [] { return WithStart([](auto &f) { f.NextOffset = ~(UInt64)0; f.NextSize = 1; }); },
     S_FALSE, 0},
    {"SizeOver2Pow62",
     [] { return WithStart([](auto &f) { f.NextSize = ((UInt64)1 << 62) + 1; }); }, S_FALSE, 0},
    {"SizeZeroWithOffset", [] { return WithStart([](auto &f) { f.NextOffset = 1; }); }, S_FALSE, 0},

    // Cut short: the block ends one byte after the stream.
    {"NextHeaderCutByOneByte",
     [] {
       // Dropping the last byte shortens the next-header block. The standard archive ends with
       // that block, as the CRC row below also relies on. The start record still reads, so kArc
       // stays set and only kEnd is added.
       CBytes a = BuildArchive({});
       a.pop_back();
       return a;
     },
     S_FALSE, kArc | kEnd},

    // Malformed.
    {"NextHeaderCrcMismatch",
     [] {
       CBytes a = BuildArchive({});
       // Flips one bit of the block's last byte so its content no longer matches the CRC recorded
       // for it. The start record is untouched, so the archive is still recognized.
       a.back() ^= 0x40;
       return a;
     },
     S_FALSE, kArc | kHdrErr},
    {"UnknownFirstId", [] { return WithHeader({0x02, 0x00}); }, S_FALSE, kArc | kHdrErr},
    {"StreamsInfoOutOfOrder",  // unpack info before pack info
     [] { return WithHeader({0x01, 0x04, 0x07, 0x0B, 0x00, 0x00, 0x0C, 0x00, 0x06, 0x00, 0x00, 0x00}); },
     S_FALSE, kArc | kHdrErr},
    {"PackSizesOverflow",
     [] {
       // The two pack sizes are 2^64-1 and 2; their sum wraps to 1, and the reader must report
       // that as a header error.
       return WithKnobs([](CHeaderKnobs &k) {
         k.NumPackStreams = 2;
         CRecordWriter w;
         w.Num(~(UInt64)0).Num(2);
         k.PackSizes = w.Bytes;
       });
     },
     S_FALSE, kArc | kHdrErr},
    {"ItemSizesExceedFolder", [] { return WithKnobs([](auto &k) { k.SubStreamSizes = {0x09}; }); },
     S_FALSE, kArc | kHdrErr},
    {"NumberPastBuffer", [] { return WithHeader({0x01, 0x05, 0xFF, 0x01}); }, S_FALSE, kArc | kHdrErr},
    {"PropsSizePastBuffer",  // a coder declares 100 property bytes
     [] { return WithKnobs([](auto &k) { k.FolderRecord = {0x01, 0x21, 0x00, 0x64}; }); },
     S_FALSE, kArc | kHdrErr},
    {"FolderNeedsMorePackStreams", [] { return WithKnobs([](auto &k) { k.NumPackStreams = 0; }); },
     S_FALSE, kArc | kHdrErr},
    {"FilePropertyUsesFewerBytes",  // empty-file vector of E=1 entries in 2 bytes
     [] { return WithKnobs([](auto &k) { k.ExtraFileProps = FileProp(15, {0x80, 0x00}); }); },
     S_FALSE, kArc | kHdrErr},
    {"EmptyFileBeforeEmptyStreamCarriesAByte",
     [] {
       // Removing the empty-stream record leaves no empty items, so NumItems drops to 2 to match
       // the two sizes. The one-byte empty-file record then covers items that do not exist, and
       // that is the only fault left.
       return WithKnobs([](auto &k) {
         k.EmptyStreamBits.clear();
         k.NumItems = 2;
         k.ExtraFileProps = FileProp(15, {0x80});
       });
     },
     S_FALSE, kArc | kHdrErr},
    {"NameWithoutTerminator",
     [] {
       // With 0x30, items 2 and 3 are empty and items 0 and 1 take the two sizes, so the stream
       // counts still agree. The fault left is that the names record must now supply a fourth
       // name.
       return WithKnobs([](auto &k) {
         k.NumItems = 4;
         k.EmptyStreamBits = {0x30};
       });
     },
     S_FALSE, kArc | kHdrErr},
    {"ExternalWithoutAdditionalStreams",
     [] {
       // The header has no additional-streams info, so no buffer exists for the external flag to
       // refer to.
       return WithKnobs([](auto &k) {
         k.ExtraFileProps = FileProp(21, {0x01, 0x01, 0x00});  // all defined, external, index 0
       });
     },
     S_FALSE, kArc | kHdrErr},

    // Unsupported.
    {"ItemCountAbove0x7FFFFFFF", [] { return WithKnobs([](auto &k) { k.NumItems = 0x80000000u; }); },
     S_FALSE, kArc | kUnsup},
    {"SixtyFiveCoders",
     [] {
       // Each of the 65 coders gets output size 8, the standard folder's pack size, so only the
       // coder count differs from the accepted 64-coder row.
       return WithKnobs([](auto &k) {
         k.FolderRecord = ChainOfCoders(65);
         k.CoderOutputSizes = CBytes(65, 0x08);
       });
     },
     S_FALSE, kArc | kUnsup},
    {"SixtyFourCodersAccepted",
     [] {
       // 64 coders is the boundary that must still be accepted, one below the refused 65.
       return WithKnobs([](auto &k) {
         k.FolderRecord = ChainOfCoders(64);
         k.CoderOutputSizes = CBytes(64, 0x08);
       });
     },
     S_OK, kArc},
    {"BondToMissingStream",  // 2 coders, bond names input stream 5
     [] { return WithKnobs([](auto &k) { k.FolderRecord = {0x02, 0x01, 0x00, 0x01, 0x00, 0x05, 0x01}; k.CoderOutputSizes = {8, 8}; }); },
     S_FALSE, kArc | kUnsup},
    {"BondFromItsOwnOutputTwice",  // 3 coders, both bonds name coder 1
     [] {
       // One output size of 8 per coder, so the bonds are the only rule broken.
       return WithKnobs([](auto &k) {
         k.FolderRecord = {0x03, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x01};
         k.CoderOutputSizes = {8, 8, 8};
       });
     },
     S_FALSE, kArc | kUnsup},
    {"ReservedCoderFlagBit", [] { return WithKnobs([](auto &k) { k.FolderRecord = {0x01, 0x41, 0x00}; }); },
     S_FALSE, kArc | kUnsup},
    {"MethodIdLongerThan8", [] { return WithKnobs([](auto &k) { k.FolderRecord = {0x01, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }); },
     S_FALSE, kArc | kUnsup},
    {"TwoOutputStreams", [] { return WithKnobs([](auto &k) { k.FolderRecord = {0x01, 0x11, 0x00, 0x01, 0x02}; }); },
     S_FALSE, kArc | kUnsup},
    {"ItemsDoNotMatchSizes",  // no empty item: 3 items with data, 2 sizes
     [] { return WithKnobs([](auto &k) { k.EmptyStreamBits.clear(); k.ExtraFileProps.clear(); }); },
     S_FALSE, kArc | kUnsup},

    // Accepted with a warning or a recorded header error.
    {"UnknownFileProperty", [] { return WithKnobs([](auto &k) { k.ExtraFileProps = FileProp(26, {1, 2, 3}); }); },
     S_OK, kArc | kWarn},
    {"HugeFilePropertyId",
     [] {
       // An id of 0x40000001 followed by a zero-length content is still skipped as an unknown
       // property: the read succeeds with a warning.
       return WithKnobs([](auto &k) {
         CRecordWriter w;
         w.Num(0x40000001).Num(0);
         k.ExtraFileProps = w.Bytes;
       });
     },
     S_OK, kArc | kWarn},
    {"StrayBytesAfterHeader", [] { return WithKnobs([](auto &k) { k.Closing = {0x00, 0x00}; }); },
     S_OK, kArc | kWarn | kHdrErr},
    {"HeaderNotEndingWithEnd", [] { return WithKnobs([](auto &k) { k.Closing = {0x07}; }); },
     S_OK, kArc | kWarn},
    {"NonZeroPadding", [] { return WithKnobs([](auto &k) { k.ExtraFileProps = FileProp(25, {0, 1, 0}); }); },
     S_OK, kArc | kHdrErr},
    {"ZeroPadding", [] { return WithKnobs([](auto &k) { k.ExtraFileProps = FileProp(25, {0, 0}); }); },
     S_OK, kArc},
    {"FolderDeclaresMoreItemsThanFollow",  // no FILES INFO at all
     [] { return WithHeader({0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x00, 0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x01, 0x00,
                             0x0C, 0x00, 0x00, 0x00, 0x00}); },
     S_OK, kArc | kHdrErr},

    // Counts that cannot fit the bytes left are refused before allocating.
    {"PackStreamCountBeyondBuffer", [] { return WithKnobs([](auto &k) { k.NumPackStreams = 0x7FFFFFFF; }); },
     S_FALSE, kArc | kHdrErr},
    {"FolderCountBeyondBuffer", [] { return WithKnobs([](auto &k) { k.NumFolders = 0x7FFFFFFF; }); },
     S_FALSE, kArc | kHdrErr},
    {"ItemsInFolderBeyondBuffer", [] { return WithKnobs([](auto &k) { k.ItemsInFolder = 0x7FFFFFFF; }); },
     S_FALSE, kArc | kHdrErr},
    {"NameCountBeyondBuffer",
     [] { return WithKnobs([](auto &k) { k.NumItems = 0x7FFFFFFF; k.EmptyStreamBits.clear(); }); },
     S_FALSE, kArc | kHdrErr},
    {"ItemCountBeyondBitVector",
     [] { return WithKnobs([](auto &k) { k.NumItems = 0x7FFFFFFF; }); }, S_FALSE, kArc | kHdrErr},
    {"AllDefinedTimesBeyondBuffer",
     [] {
       return WithKnobs([](auto &k) {
         k.NumItems = 0x7FFFFFFF;
         k.EmptyStreamBits.clear();
         k.WithNames = false;
         k.ExtraFileProps = FileProp(20, {0x01, 0x00});
       });
     },
     S_FALSE, kArc | kHdrErr},
};

// The fixture takes one CFailureCase per instantiation.
class HeaderFailure : public ::testing::TestWithParam<CFailureCase> {};

// Every status boolean is compared with its bit, so a case also checks that no unexpected flag is
// raised.
TEST_P(HeaderFailure, GivesResultAndFlags) {
  const CFailureCase &c = GetParam();
  C7zDatabase db;
  // Make runs once here, so each test gets freshly built bytes.
  const COutcome o = ReadArchive(c.Make(), db);
  // ASSERT stops the test, so the Read and flag checks never run on a reader that failed to open.
  ASSERT_EQ(o.Open, S_OK);
  EXPECT_EQ(o.Read, c.Read);
  EXPECT_EQ(o.IsArchive, (c.Flags & kArc) != 0);
  EXPECT_EQ(o.HeaderError, (c.Flags & kHdrErr) != 0);
  EXPECT_EQ(o.UnexpectedEnd, (c.Flags & kEnd) != 0);
  EXPECT_EQ(o.Warning, (c.Flags & kWarn) != 0);
  EXPECT_EQ(o.Unsupported, (c.Flags & kUnsup) != 0);
}

// The test name is the case Name. Names must therefore be unique and contain only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Classes, HeaderFailure, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The standard archive holds three items: two with data (5 and 3 bytes) in folder 0, and a
// directory without a stream.
TEST(HeaderReader, ValidArchiveFillsItems) {
  C7zDatabase db;
  ASSERT_EQ(ReadArchive(BuildArchive({}), db).Read, S_OK);
  ASSERT_EQ(db.NumItems(), 3u);
  EXPECT_EQ(db.Items[0].Size, 5u);
  EXPECT_EQ(db.Items[1].Size, 3u);
  EXPECT_TRUE(db.Items[0].CrcDefined);
  // Item 1's CRC is liblzma's CRC-32 of the 3 bytes "abc", matching its size of 3.
  EXPECT_EQ(db.Items[1].Crc, lzma_crc32((const Byte *)"abc", 3, 0));
  EXPECT_TRUE(db.Items[2].IsDir);
  EXPECT_FALSE(db.Items[2].HasStream);
  // An item with no stream after the last item with data belongs to no folder.
  EXPECT_EQ(db.ItemFolder[2], NArchive::N7z::kNoFolder);
  // Packed data starts right after the 32-byte start record.
  EXPECT_EQ(db.DataStartPosition, 32u);
  // 8 is the sum of the two item sizes, 5 + 3, stored as one Copy folder.
  EXPECT_EQ(db.GetFolderPackSize(0), 8u);
  const Byte *name = nullptr;
  UInt64 units = 0;
  // Names are counted in 2-byte units including the terminator. "a.txt" is 5 units plus 1, and
  // name[0] is the first byte of the first unit.
  ASSERT_TRUE(db.GetName(0, name, units));
  EXPECT_EQ(units, 6u);
  EXPECT_EQ(name[0], 'a');
}

// Bit vectors run most significant bit first, so 0x40 marks item 1 as empty.
TEST(HeaderReader, EmptyItemBetweenItemsWithData) {
  CHeaderKnobs k;
  k.EmptyStreamBits = {0x40};  // items 0 and 2 take the two sizes
  C7zDatabase db;
  ASSERT_EQ(ReadArchive(BuildArchive(k), db).Read, S_OK);
  EXPECT_EQ(db.Items[0].Size, 5u);
  EXPECT_TRUE(db.Items[1].IsDir);
  EXPECT_EQ(db.Items[2].Size, 3u);
  // An empty item that sits between items of a folder is assigned that folder, unlike the trailing
  // empty item above, which gets kNoFolder.
  EXPECT_EQ(db.ItemFolder[1], 0u);  // stands between items of folder 0
}

// Records 15 and 16 index only the empty items, here just item 2. A 0x80 sets bit 0, which makes
// item 2 an empty file (not a directory) and an anti item.
TEST(HeaderReader, EmptyFileAndAntiBitsCoverTheEmptyItems) {
  CHeaderKnobs k;
  CRecordWriter props;
  props.Prop(15, {0x80}).Prop(16, {0x80});
  k.ExtraFileProps = props.Bytes;
  C7zDatabase db;
  ASSERT_EQ(ReadArchive(BuildArchive(k), db).Read, S_OK);
  EXPECT_FALSE(db.Items[2].IsDir);
  // IsAnti is sized to all three items, although the record only covers the empty ones.
  ASSERT_EQ(db.IsAnti.Size(), 3u);
  EXPECT_TRUE(db.IsItemAnti(2));
  EXPECT_FALSE(db.IsItemAnti(0));

  // A later empty-stream record forgets the empty-file and anti bits.
  CRecordWriter again;
  // The 0x20 marks item 2 empty again, as in the default, but because it comes after records 15
  // and 16 it resets them. Item 2 returns to being a directory.
  again.Prop(15, {0x80}).Prop(16, {0x80}).Prop(14, {0x20});
  k.ExtraFileProps = again.Bytes;
  C7zDatabase db2;
  ASSERT_EQ(ReadArchive(BuildArchive(k), db2).Read, S_OK);
  EXPECT_TRUE(db2.Items[2].IsDir);
  EXPECT_TRUE(db2.IsAnti.IsEmpty());
}

// 31 bytes is one short of the 32-byte start record. The result is S_FALSE, which means "not an
// archive" rather than an error.
TEST(HeaderReader, ShortStreamIsNoArchive) {
  C7zDatabase db;
  CBytes bytes = StartRecord({});
  bytes.resize(31);
  EXPECT_EQ(ReadArchive(bytes, db).Open, S_FALSE);
}

TEST(HeaderReader, ReadErrorIsReturnedUnchanged) {
  CRef<CMemoryStream> stream(new CMemoryStream(BuildArchive({})));
  // The 32-byte start record plus the 8 packed bytes puts byte 40 at the first byte of the
  // next-header block.
  stream->FailFrom = 40;  // inside the next-header block
  // A distinct failure code, so the test can tell that it is passed back as is rather than turned
  // into S_FALSE.
  stream->ReadError = (HRESULT)0x80070017;
  NArchive::N7z::C7zHeaderReader reader;
  // Open must succeed, so the failing read can only happen inside ReadDatabase.
  ASSERT_EQ(reader.Open(stream, nullptr), S_OK);
  C7zDatabase db;
  EXPECT_EQ(reader.ReadDatabase(db), (HRESULT)0x80070017);
}

}  // namespace
