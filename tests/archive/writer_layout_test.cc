// How the writer lays out archives: the empty archive, items without data
// (directories, empty files, anti-items), grouping into folders, the packed
// header and the BCJ2 folder form, checked on the bytes it writes.
#include <gtest/gtest.h>
#include <lzma.h>

#include "tools/archive_writer/archive_writer.h"
#include "tools/archive_writer/folder_encoder.h"

using namespace N7zOut;

namespace {

// Content cycles through the 23 letters from 'a', so a size of 0 gives an item with no data.
CWriteItem Item(const char *name, size_t size, bool isDir = false, bool isAnti = false) {
  CWriteItem item;
  item.name = NameFromUtf8(name);
  for (size_t i = 0; i < size; i++)
    item.data.push_back(Byte('a' + i % 23));
  item.isDir = isDir;
  item.isAnti = isAnti;
  return item;
}

TEST(WriterLayout, EmptyArchiveIsTheStartRecordAlone) {
  std::vector<Byte> archive;
  // With no items the writer emits only the start record. Its next-header fields are all zero
  // except the CRC of an empty block.
  ASSERT_EQ(WriteArchive({}, CWriteOptions(), archive), S_OK);
  CStartHeader zero;
  zero.nextHeaderCrc = Crc32(nullptr, 0);
  EXPECT_EQ(archive, MakeStartHeader(zero));
  EXPECT_EQ(archive.size(), kStartHeaderSize);
}

TEST(WriterLayout, ItemsWithoutDataNeedNoStreams) {
  std::vector<CWriteItem> items = {Item("d", 0, true), Item("x", 0, false, true), Item("e", 0),
                                   Item("gone", 0, true, true)};
  items[0].attribDefined = true;
  items[0].attrib = 0x10;
  items[2].mTimeDefined = true;
  items[2].mTime = 0x0102030405060708ull;
  CArchiveParts parts;
  ASSERT_EQ(BuildArchiveParts(items, CWriteOptions(), parts), S_OK);
  EXPECT_TRUE(parts.body.empty());
  // All four items lack streams (0xF0), and the empty-file bits index only those four. Names take
  // 23 bytes: an external flag of 0, then each name in UTF-16LE with its terminator. Times and
  // attributes start with 0 for not all defined, then a bit vector (0x20 picks e, 0x80 picks d), a
  // 0 external flag, and the values.
  const std::vector<Byte> expected = {
      kHeader, kFilesInfo, 4,
      kEmptyStream, 1, 0xF0,
      kEmptyFile, 1, 0x60,  // x and e are files, d and gone directories
      kAnti, 1, 0x50,       // x and gone
      kName, 23, 0, 'd', 0, 0, 0, 'x', 0, 0, 0, 'e', 0, 0, 0, 'g', 0, 'o', 0, 'n', 0, 'e', 0, 0, 0,
      kMTime, 11, 0, 0x20, 0, 8, 7, 6, 5, 4, 3, 2, 1,
      kWinAttrib, 7, 0, 0x80, 0, 0x10, 0, 0, 0,
      kEnd, kEnd};
  EXPECT_EQ(parts.nextHeader, expected);
}

struct GroupCase {
  bool solid;
  UInt64 solidBlockSize;
  std::vector<UInt32> itemsPerFolder;
};

TEST(WriterLayout, ItemsWithDataGoIntoFoldersInOrder) {
  // Sizes 100, 0 (empty file), 300, 50, 0 (directory), 10.
  const std::vector<CWriteItem> items = {Item("a", 100), Item("b", 0), Item("c", 300),
                                         Item("d", 50),  Item("e", 0, true), Item("f", 10)};
  // Only the four items with data (100, 300, 50, 10) are grouped. At 350 the first folder takes
  // 100 + 300 = 400 and closes, leaving 50 and 10 together. At 1 every item closes its own folder.
  const GroupCase cases[] = {
      {false, 0, {1, 1, 1, 1}},
      {true, 0, {4}},
      {true, 350, {2, 2}},  // a new folder starts once 350 bytes are in
      {true, 1, {1, 1, 1, 1}},
  };
  for (const GroupCase &c : cases) {
    CWriteOptions options;
    options.method = EMethod::kCopy;
    options.solid = c.solid;
    options.solidBlockSize = c.solidBlockSize;
    CArchiveParts parts;
    ASSERT_EQ(BuildArchiveParts(items, options, parts), S_OK);
    EXPECT_EQ(parts.mainStreams.numUnpackStreams, c.itemsPerFolder) << c.solidBlockSize;
    EXPECT_EQ(parts.mainStreams.itemSizes, (std::vector<UInt64>{100, 300, 50, 10}));
    EXPECT_EQ(parts.mainStreams.folders.size(), c.itemsPerFolder.size());
    // Copy stores the items' bytes one after the other.
    std::vector<Byte> joined;
    for (const CWriteItem &item : items)
      joined.insert(joined.end(), item.data.begin(), item.data.end());
    // Items of size 0 add nothing to the body, so it equals the concatenated data of all six
    // items.
    EXPECT_EQ(parts.body, joined);
  }
}

TEST(WriterLayout, MethodSetsNeverShareAFolder) {
  std::vector<CWriteItem> items = {Item("a.exe", 100), Item("b.dll", 100), Item("c.txt", 100),
                                   Item("d.txt", 100)};
  items[0].methodSet = items[1].methodSet = 1;
  CWriteOptions text, code;
  text.method = EMethod::kCopy;
  code.filter = EFilter::kX86;
  CArchiveParts parts;
  // Each item's methodSet indexes the options list. a and b use the default method with an x86
  // filter, and c and d use Copy. The expected folders put a and b first.
  ASSERT_EQ(BuildArchiveParts(items, {text, code}, parts), S_OK);
  EXPECT_EQ(parts.mainStreams.numUnpackStreams, (std::vector<UInt32>{2, 2}));
  ASSERT_EQ(parts.mainStreams.folders.size(), 2u);
  EXPECT_EQ(parts.mainStreams.folders[0].coders.size(), 2u);  // LZMA2 -> x86
  EXPECT_EQ(parts.mainStreams.folders[1].coders[0].methodId, kMethodCopy);

  items[3].methodSet = 2;
  // A methodSet of 2 has no entry in the two-element options list, so BuildArchiveParts fails with
  // E_INVALIDARG.
  EXPECT_EQ(BuildArchiveParts(items, {text, code}, parts), E_INVALIDARG);
}

TEST(WriterLayout, PackedHeaderDecodesToThePlainHeader) {
  const std::vector<CWriteItem> items = {Item("one.txt", 500), Item("two.txt", 70)};
  CWriteOptions plain;
  CArchiveParts plainParts, packedParts;
  ASSERT_EQ(BuildArchiveParts(items, plain, plainParts), S_OK);
  CWriteOptions packed = plain;
  packed.packHeader = true;
  ASSERT_EQ(BuildArchiveParts(items, packed, packedParts), S_OK);

  const std::vector<Byte> &record = packedParts.nextHeader;
  ASSERT_GE(record.size(), 3u);
  EXPECT_EQ(record[0], kEncodedHeader);
  EXPECT_EQ(record[1], kPackInfo);
  // The packed header follows the data; its folder is one LZMA coder with
  // the plain header's CRC.
  const size_t dataSize = plainParts.body.size();
  ASSERT_GT(packedParts.body.size(), dataSize);
  EXPECT_EQ(std::vector<Byte>(packedParts.body.begin(), packedParts.body.begin() + dataSize),
            plainParts.body);
  const std::vector<Byte> header = plainParts.nextHeader;
  COutBytes tail;  // what the record must end with: sizes, the CRC, the ends
  tail.WriteNumber(kCodersUnpackSize);
  tail.WriteNumber(header.size());
  tail.WriteNumber(kCrc);
  tail.WriteDigests({true}, {Crc32(header)});
  tail.WriteNumber(kEnd);
  tail.WriteNumber(kEnd);
  ASSERT_GT(record.size(), tail.Size());
  EXPECT_EQ(std::vector<Byte>(record.end() - tail.Size(), record.end()), tail.bytes);

  lzma_options_lzma options{};
  // The five LZMA property bytes sit just before the tail. The first byte packs lc, lp and pb as
  // (pb*5+lp)*9+lc, and the next four hold the dictionary size little-endian. lzma_set_ext_size
  // gives the decoder the header's known size.
  const Byte *props = record.data() + record.size() - tail.Size() - 5;
  options.lc = props[0] % 9;
  options.lp = props[0] / 9 % 5;
  options.pb = props[0] / 45;
  options.dict_size = props[1] | props[2] << 8 | props[3] << 16 | UInt32(props[4]) << 24;
  lzma_set_ext_size(options, header.size());
  lzma_filter chain[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  ASSERT_EQ(lzma_raw_decoder(&s, chain), LZMA_OK);
  std::vector<Byte> decoded(header.size());
  s.next_in = packedParts.body.data() + dataSize;
  s.avail_in = packedParts.body.size() - dataSize;
  s.next_out = decoded.data();
  s.avail_out = decoded.size();
  // Decoding must stop exactly at the header size and consume every packed byte after the data, so
  // nothing follows the packed header.
  EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
  EXPECT_EQ(s.avail_in, 0u);
  lzma_end(&s);
  EXPECT_EQ(decoded, header);
}

TEST(WriterLayout, ConverterFoldersBindTheCompressorToTheConverter) {
  const std::vector<Byte> data(1000, 0xE8);
  CWriteOptions options;
  options.filter = EFilter::kDelta;
  options.deltaDistance = 2;
  CEncodedFolder e;
  // Distance 2 is stored as the property byte 1. The single bond joins in-stream 1 to coder 0,
  // coder 1 is the main coder, and both coders output 1000 bytes.
  ASSERT_EQ(EncodeFolder(data.data(), data.size(), {data.size()}, options, e), S_OK);
  ASSERT_EQ(e.folder.coders.size(), 2u);
  EXPECT_EQ(e.folder.coders[0].methodId, kMethodLzma2);
  EXPECT_EQ(e.folder.coders[1].methodId, kMethodDelta);
  EXPECT_EQ(e.folder.coders[1].properties, std::vector<Byte>{1});
  ASSERT_EQ(e.folder.bonds.size(), 1u);
  EXPECT_EQ(e.folder.bonds[0].inStream, 1u);
  EXPECT_EQ(e.folder.bonds[0].coder, 0u);
  EXPECT_EQ(e.folder.MainCoder(), 1u);
  EXPECT_EQ(e.folder.unpackSizes, (std::vector<UInt64>{1000, 1000}));
}

TEST(WriterLayout, Bcj2FolderHasFourPackedStreams) {
  std::vector<Byte> code;
  for (int i = 0; i < 400; i++) {
    // Each 11-byte block holds a NOP, an E8 call and an E9 jump with small relative targets. With
    // 400 blocks, most targets land inside the 4400 bytes.
    const Byte call[] = {0x90, 0xE8, Byte(i), 0, 0, 0, 0xE9, 0x10, 0, 0, 0};
    code.insert(code.end(), call, call + sizeof call);
  }
  CWriteOptions options;
  options.method = EMethod::kBcj2;
  options.bcj2MainMethod = EMethod::kLzma;
  CEncodedFolder e;
  ASSERT_EQ(EncodeFolder(code.data(), code.size(), {code.size()}, options, e), S_OK);
  ASSERT_EQ(e.folder.coders.size(), 4u);
  EXPECT_EQ(e.folder.coders[3].methodId, kMethodBcj2);
  EXPECT_EQ(e.folder.coders[3].numInStreams, 4u);
  // BCJ2 takes four in-streams and the other three coders one each, which makes seven. Three of
  // them are bound, which leaves four packed streams.
  EXPECT_EQ(e.folder.NumInStreams(), 7u);
  EXPECT_EQ(e.folder.NumPackedStreams(), 4u);
  EXPECT_EQ(e.folder.MainCoder(), 3u);
  EXPECT_EQ(e.folder.UnpackSize(), code.size());
  ASSERT_EQ(e.packStreams.size(), 4u);
  // Converted calls and jumps (those with targets inside the data) moved
  // their 4 address bytes from main (coder 2) to call (coder 1) and jump
  // (coder 0).
  const std::vector<UInt64> &sizes = e.folder.unpackSizes;
  // Moved address bytes are neither added nor dropped, so the three sizes sum to the input. Each
  // side stream is a multiple of 4, and each must hold more than 300 converted instructions out of
  // 400.
  EXPECT_EQ(sizes[0] + sizes[1] + sizes[2], code.size());
  EXPECT_EQ(sizes[0] % 4, 0u);
  EXPECT_EQ(sizes[1] % 4, 0u);
  EXPECT_GT(sizes[0], 300u * 4);
  EXPECT_GT(sizes[1], 300u * 4);
}

TEST(WriterLayout, Utf8NamesBecomeUtf16) {
  // Two- and three-byte sequences become single units (0xE9, 0x20AC), and the four-byte sequence
  // becomes a surrogate pair. An invalid byte 0xFF becomes 0xFFFD and decoding goes on.
  EXPECT_EQ(NameFromUtf8("a/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA6"),
            (UString{WChar('a'), WChar('/'), WChar(0xE9), WChar(0x20AC), WChar(0xD83D), WChar(0xDCE6)}));
  EXPECT_EQ(NameFromUtf8("\xFF" "x"), (UString{WChar(0xFFFD), WChar('x')}));
}

}  // namespace
