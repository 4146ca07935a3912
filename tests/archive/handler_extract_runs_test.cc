// Extract runs of the handler: which items are announced in which mode,
// which results they get, and what a broken folder does to the rest of
// its run.
#include <gtest/gtest.h>

#include "archive/7z/folder_out_stream.h"
#include "archive/support/extract_recorder.h"
#include "tools/archive_writer/archive_writer.h"
#include "tools/archive_writer/out_bytes.h"

namespace {

using namespace N7zOut;
using Results = std::vector<std::pair<UInt32, Int32>>;

// A linear congruential sequence whose top byte fills each position, so equal seeds give equal
// bytes and the output has little to compress.
CBytes Filled(size_t size, Byte seed) {
  CBytes b(size);
  UInt32 x = seed;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345u;
    b[i] = (Byte)(x >> 24);
  }
  return b;
}

CWriteItem FileItem(const char *name, CBytes data) {
  CWriteItem it;
  it.name = NameFromUtf8(name);
  it.data = std::move(data);
  return it;
}

// Solid by default, so by default all items share one folder.
CWriteOptions Options(EMethod method, bool solid = true) {
  CWriteOptions o;
  o.method = method;
  o.solid = solid;
  o.level = 1;
  return o;
}

// Six files in one solid Copy folder.
std::vector<CWriteItem> SixFiles() {
  // Sizes 100, 110, ... 150 with seed i, so every file differs in both length and content.
  std::vector<CWriteItem> items;
  for (int i = 0; i < 6; i++)
    items.push_back(FileItem(("f" + std::to_string(i)).c_str(), Filled(100 + 10 * i, (Byte)i)));
  return items;
}

// Checks Extract's result against `expected` but returns the recorder either way, so callers can
// inspect events after an expected failure.
CRef<CExtractRecorder> RunExtract(IArchiveHandler *handler, const std::vector<UInt32> &indices, Int32 testMode,
                           HRESULT expected = S_OK) {
  CRef<CExtractRecorder> rec(new CExtractRecorder());
  EXPECT_EQ(handler->Extract(indices.data(), (UInt32)indices.size(), testMode, rec), expected);
  return rec;
}

TEST(HandlerExtract, CountZeroCallsNothing) {
  CBytes archive;
  ASSERT_EQ(WriteArchive(SixFiles(), Options(EMethod::kCopy), archive), S_OK);
  HRESULT r;
  CRef<NArchive::N7z::C7zHandler> handler = OpenHandler(archive, &r);
  ASSERT_EQ(r, S_OK);
  CRef<CExtractRecorder> rec(new CExtractRecorder());
  // A zero count with null indices must return S_OK without a single callback.
  EXPECT_EQ(handler->Extract(nullptr, 0, 0, rec), S_OK);
  EXPECT_EQ(rec->Calls, 0);
}

TEST(HandlerExtract, ItemsOutOfOrderDecodeTheFolderTwice) {
  const std::vector<CWriteItem> items = SixFiles();
  CBytes archive;
  ASSERT_EQ(WriteArchive(items, Options(EMethod::kLzma), archive), S_OK);
  HRESULT r;
  CRef<NArchive::N7z::C7zHandler> handler = OpenHandler(archive, &r);
  ASSERT_EQ(r, S_OK);
  // Index 5 comes before 2, so the first run ends at 5 and the solid folder has to be decoded
  // again from its start to reach item 2.
  CRef<CExtractRecorder> rec = RunExtract(handler, {5, 2}, 0);
  // Items before a requested one are decoded and skipped; nothing after
  // the last requested item of a run is announced.
  const Int32 S = kExtractModeSkip, E = kExtractModeExtract;
  const std::vector<std::pair<UInt32, Int32>> expected = {{0, S}, {1, S}, {2, S}, {3, S}, {4, S},
                                                          {5, E}, {0, S}, {1, S}, {2, E}};
  ASSERT_EQ(rec->Events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    EXPECT_EQ(rec->Events[i].Index, expected[i].first) << i;
    EXPECT_EQ(rec->Events[i].AskMode, expected[i].second) << i;
    EXPECT_EQ(rec->Events[i].Result, kItemResultOk) << i;
  }
  EXPECT_TRUE(rec->Data[5] == items[5].data);
  EXPECT_TRUE(rec->Data[2] == items[2].data);
  // Total counts every decoded byte over both passes: 100 + 110 + 120 + 130 + 140 + 150 = 750,
  // plus 100 + 110 + 120 = 330, giving 1080.
  UInt64 total = 0;
  for (int i = 0; i <= 5; i++)
    total += items[i].data.size();
  for (int i = 0; i <= 2; i++)
    total += items[i].data.size();
  EXPECT_EQ(rec->Total, total);
}

TEST(HandlerExtract, CrcErrorStaysWithItsItem) {
  std::vector<CWriteItem> items = {FileItem("a", Filled(50, 1)), FileItem("b", Filled(60, 2)),
                                   FileItem("c", Filled(70, 3))};
  CBytes archive;
  ASSERT_EQ(WriteArchive(items, Options(EMethod::kCopy), archive), S_OK);
  // Copy stores the items one after another right after the 32-byte start header: a fills offsets
  // 32 to 81 and b starts at 82, so 32 + 50 + 7 is b's eighth byte.
  archive[32 + 50 + 7] ^= 0x40;  // a byte of b in the stored folder
  HRESULT r;
  CRef<NArchive::N7z::C7zHandler> handler = OpenHandler(archive, &r);
  ASSERT_EQ(r, S_OK);
  CRef<CExtractRecorder> rec(new CExtractRecorder());
  // A count of 0xFFFFFFFF with null indices requests every item.
  ASSERT_EQ(handler->Extract(nullptr, 0xFFFFFFFF, 0, rec), S_OK);
  EXPECT_EQ(rec->Results(), (Results{{0, kItemResultOk}, {1, kItemResultCrcError}, {2, kItemResultOk}}));
  EXPECT_TRUE(rec->Data[2] == items[2].data);
  EXPECT_EQ(rec->Data[1].size(), 60u);  // written before the verdict
}

// Byte offset, inside an LZMA2 stream, of the first chunk that starts
// after `unpackedOffset` bytes of output.
size_t ChunkAfter(const CBytes &stream, size_t from, UInt64 unpackedOffset) {
  size_t pos = from;
  UInt64 out = 0;
  // Reads control bytes chunk by chunk; `out` sums unpacked sizes so far, and 0 is returned when
  // no such chunk is found.
  while (pos < stream.size()) {
    const Byte c = stream[pos];
    // Checked before the chunk is read, so the returned position is the first chunk that begins
    // after `unpackedOffset` output bytes.
    if (out > unpackedOffset)
      return pos;
    if (c == 0)
      break;
    // Controls 1 and 2 are followed by a two-byte size minus one and then the raw bytes: 01 00 FF
    // gives 256 bytes and moves pos by 259.
    if (c == 1 || c == 2) {
      const size_t size = ((size_t)stream[pos + 1] << 8 | stream[pos + 2]) + 1;
      out += size;
      pos += 3 + size;
    } else {
      // Other controls hold unpacked size minus one in their low five bits and two more bytes,
      // then packed size minus one in two bytes; a control of 0xC0 or above has one extra property
      // byte. For example E0 01 FF gives (0x01 << 8 | 0xFF) + 1 = 512 unpacked bytes.
      const UInt64 unpacked = (((UInt64)(c & 0x1F) << 16) | ((UInt64)stream[pos + 1] << 8) | stream[pos + 2]) + 1;
      const size_t packed = ((size_t)stream[pos + 3] << 8 | stream[pos + 4]) + 1;
      out += unpacked;
      pos += 5 + (c >= 0xC0 ? 1 : 0) + packed;
    }
  }
  return 0;
}

// a takes output bytes 0 to 19999 and b the next 300000, so a chunk found after 100000 output
// bytes lies inside b; the anti-item and e follow it in the same run.
TEST(HandlerExtract, FolderFailingMidwayFailsTheRestOfItsRun) {
  std::vector<CWriteItem> items = {FileItem("a", Filled(20000, 1)), FileItem("b", Filled(300000, 2)),
                                   FileItem("c", Filled(1000, 3))};
  CWriteItem anti;
  anti.name = NameFromUtf8("gone");
  anti.isAnti = true;
  items.push_back(anti);
  items.push_back(FileItem("e", Filled(500, 5)));
  CWriteOptions o = Options(EMethod::kLzma2);
  CBytes archive;
  ASSERT_EQ(WriteArchive(items, o, archive), S_OK);
  // Starts at 32, where the single solid folder begins; a real chunk cannot start at 0, so 0 is
  // free to mean not found.
  const size_t chunk = ChunkAfter(archive, 32, 100000);  // inside b
  ASSERT_NE(chunk, 0u);
  archive[chunk] = 0x03;  // not a chunk type

  for (Int32 testMode : {0, 1}) {
    HRESULT r;
    // Opened with one thread, unlike the default used by the other tests.
    CRef<NArchive::N7z::C7zHandler> handler = OpenHandler(archive, &r, 1);
    ASSERT_EQ(r, S_OK);
    CRef<CExtractRecorder> rec(new CExtractRecorder());
    ASSERT_EQ(handler->Extract(nullptr, 0xFFFFFFFF, testMode, rec), S_OK);
    // Every item is still announced once, including those after the failure point.
    ASSERT_EQ(rec->Events.size(), 5u);
    EXPECT_EQ(rec->Results(), (Results{{0, kItemResultOk},
                                       {1, kItemResultDataError},
                                       {2, kItemResultDataError},
                                       {3, kItemResultDataError},
                                       {4, kItemResultDataError}}));
    const Int32 normal = testMode ? kExtractModeTest : kExtractModeExtract;
    EXPECT_EQ(rec->Events[1].AskMode, normal);  // announced before the failure
    // Announced after the failure: bad data is only tested, an anti-item
    // keeps its mode (it carries no data).
    EXPECT_EQ(rec->Events[2].AskMode, kExtractModeTest);
    EXPECT_EQ(rec->Events[3].AskMode, normal);
    EXPECT_EQ(rec->Events[4].AskMode, kExtractModeTest);
    // The failure is reported only through the item results, with no separate folder report.
    EXPECT_TRUE(rec->FolderReports.empty());
  }
}

// Non-solid, so only folder 0, which holds "secret", gets the AES method id, while "plain" keeps
// its own Copy folder.
TEST(HandlerExtract, AesFolderIsAnUnsupportedMethod) {
  std::vector<CWriteItem> items = {FileItem("secret", Filled(40, 1)), FileItem("plain", Filled(30, 2))};
  CArchiveParts parts;
  ASSERT_EQ(BuildArchiveParts(items, Options(EMethod::kCopy, false), parts), S_OK);
  parts.mainStreams.folders[0].coders[0].methodId = kMethodAes;
  const CBytes archive = N7zOut::MakeArchive(parts.body, BuildPlainHeader(parts.mainStreams, parts.files));
  HRESULT r;
  CRef<NArchive::N7z::C7zHandler> handler = OpenHandler(archive, &r);
  ASSERT_EQ(r, S_OK);
  PROPVARIANT v;
  handler->GetProperty(0, kItemPropEncrypted, &v);
  EXPECT_EQ(v.vt, VT_BOOL);
  EXPECT_EQ(v.boolVal, VARIANT_TRUE);
  handler->GetProperty(1, kItemPropEncrypted, &v);
  EXPECT_EQ(v.boolVal, VARIANT_FALSE);
  CRef<CExtractRecorder> rec(new CExtractRecorder());
  ASSERT_EQ(handler->Extract(nullptr, 0xFFFFFFFF, 0, rec), S_OK);
  EXPECT_EQ(rec->Results(), (Results{{0, kItemResultUnsupportedMethod}, {1, kItemResultOk}}));
  // The item whose method cannot be decoded is announced in test mode, so nothing of it gets
  // written out.
  EXPECT_EQ(rec->Events[0].AskMode, kExtractModeTest);
  EXPECT_TRUE(rec->Data[1] == items[1].data);
}

// A directory, an empty file and an anti-item have no streams, so extraction needs no folder
// decode: no bytes are counted, and all three are prepared for extract and end OK.
TEST(HandlerExtract, EmptyOnlyArchiveNeedsNoDecode) {
  std::vector<CWriteItem> items(3);
  items[0].name = NameFromUtf8("d");
  items[0].isDir = true;
  items[1].name = NameFromUtf8("d/empty");
  items[2].name = NameFromUtf8("gone");
  items[2].isAnti = true;
  CBytes archive;
  ASSERT_EQ(WriteArchive(items, Options(EMethod::kLzma2), archive), S_OK);
  HRESULT r;
  CRef<NArchive::N7z::C7zHandler> handler = OpenHandler(archive, &r);
  ASSERT_EQ(r, S_OK);
  CRef<CExtractRecorder> rec(new CExtractRecorder());
  ASSERT_EQ(handler->Extract(nullptr, 0xFFFFFFFF, 0, rec), S_OK);
  EXPECT_EQ(rec->Total, 0u);
  EXPECT_EQ(rec->Results(), (Results{{0, kItemResultOk}, {1, kItemResultOk}, {2, kItemResultOk}}));
  for (const CItemEvent &e : rec->Events)
    EXPECT_EQ(e.Prepared, kExtractModeExtract);
}

TEST(HandlerExtract, ExtractCallbackErrorEndsTheRun) {
  // Records the result as usual, then returns E_ABORT, which Extract must pass back at once.
  struct CFailing : CExtractRecorder {
    HRESULT SetItemResult(Int32 r) override {
      CExtractRecorder::SetItemResult(r);
      return E_ABORT;
    }
  };
  CBytes archive;
  ASSERT_EQ(WriteArchive(SixFiles(), Options(EMethod::kLzma2), archive), S_OK);
  HRESULT r;
  CRef<NArchive::N7z::C7zHandler> handler = OpenHandler(archive, &r);
  ASSERT_EQ(r, S_OK);
  CRef<CFailing> rec(new CFailing());
  EXPECT_EQ(handler->Extract(nullptr, 0xFFFFFFFF, 0, rec), E_ABORT);
  // The abort after the first item's result stops the run there, so only one item is ever
  // announced.
  EXPECT_EQ(rec->Events.size(), 1u);
}

// The folder output stream on its own: bytes after the last requested
// item end the decode with S_WRITE_CUT.
TEST(FolderOutStream, BytesPastTheLastRequestedItemAreCut) {
  // Two items of 10 and 20 bytes cover the 30 bytes of `data`, each with the CRC of its own slice.
  NArchive::N7z::C7zDatabase db;
  const CBytes data = Filled(30, 9);
  for (UInt64 size : {10, 20}) {
    NArchive::N7z::C7zFileItem item;
    item.Size = size;
    item.HasStream = true;
    item.CrcDefined = true;
    item.Crc = CrcOfBytes(CBytes(data.begin() + (size == 10 ? 0 : 10), data.begin() + (size == 10 ? 10 : 30)));
    db.Items.Add(item);
  }
  CRef<CExtractRecorder> rec(new CExtractRecorder());
  CRef<NArchive::N7z::C7zFolderOutStream> out(new NArchive::N7z::C7zFolderOutStream(&db, rec, false, true));
  const UInt32 requested[] = {0};
  ASSERT_EQ(out->Init(0, requested, 1), S_OK);
  UInt32 processed = 0;
  // A single 30-byte write: item 0 consumes 10 bytes, and the 20 after it belong to no requested
  // item, so only 10 are reported processed.
  EXPECT_EQ(out->Write(data.data(), 30, &processed), S_WRITE_CUT);
  EXPECT_EQ(processed, 10u);
  EXPECT_EQ(rec->Results(), (Results{{0, kItemResultOk}}));
  EXPECT_TRUE(rec->Data[0] == CBytes(data.begin(), data.begin() + 10));
  // Once cut, no further items are announced, so failing the rest adds no events.
  EXPECT_EQ(out->FailRemainingItems(kItemResultDataError), S_OK);
  EXPECT_EQ(rec->Events.size(), 1u);

  // Requesting the second item skips the first and checks both CRCs.
  CRef<CExtractRecorder> rec2(new CExtractRecorder());
  out = new NArchive::N7z::C7zFolderOutStream(&db, rec2, false, true);
  const UInt32 second[] = {1};
  ASSERT_EQ(out->Init(0, second, 1), S_OK);
  // Pieces of 7 bytes at 0, 7, 14, 21 and 28, the last one only 2 bytes; the piece at 7 crosses
  // the boundary at 10, so one write has to be split between the two items.
  for (UInt32 i = 0; i < 30; i += 7)
    ASSERT_EQ(out->Write(data.data() + i, i + 7 <= 30 ? 7 : 30 - i, nullptr), S_OK);
  EXPECT_EQ(rec2->Results(), (Results{{0, kItemResultOk}, {1, kItemResultOk}}));
  // Item 0 is only skipped, yet its CRC is still checked and it still ends OK.
  EXPECT_EQ(rec2->Events[0].AskMode, kExtractModeSkip);
}

}  // namespace
