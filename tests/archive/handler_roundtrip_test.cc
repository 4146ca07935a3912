// Archives of our own writer, for every coder graph it makes, opened and
// extracted by the handler: every item must come back with its name,
// flags, times, attributes and exact bytes, and every result must be OK.
#include <gtest/gtest.h>

#include "archive/support/extract_recorder.h"
#include "tools/archive_writer/archive_writer.h"

namespace {

using namespace N7zOut;

// The seed is multiplied and offset so that small seeds start far apart; random data takes the
// state's top byte, and compressible data picks from the 10-byte phrase at (i + x >> 28) % 10, so
// the top four bits shift the phrase by 0 to 15 places.
CBytes Pattern(size_t size, UInt32 seed, bool compressible) {
  CBytes b(size);
  UInt32 x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; i++) {
    x = x * 1103515245u + 12345u;
    // Compressible data repeats short phrases with x86 call opcodes in
    // them, so the branch converters have something to convert.
    b[i] = compressible ? (Byte)("\xE8\x10\x20\x00\x00text-"[(i + (x >> 28)) % 10]) : (Byte)(x >> 24);
  }
  return b;
}

std::vector<CWriteItem> SampleItems() {
  std::vector<CWriteItem> items;
  // Each added file gets attribute 0x20 and an mTime of the base plus its position, read before
  // the push: dir/big.bin, the second item, gets base + 1.
  auto add = [&](const char *name, CBytes data) {
    CWriteItem it;
    it.name = NameFromUtf8(name);
    it.data = std::move(data);
    it.attribDefined = true;
    it.attrib = 0x20;
    it.mTimeDefined = true;
    it.mTime = 132000000000000000ull + items.size();
    items.push_back(std::move(it));
  };
  add("dir/small.txt", CBytes{'h', 'i', '\n'});
  add("dir/big.bin", Pattern(300000, 1, true));
  add("empty.txt", {});
  add("random.bin", Pattern(70000, 2, false));
  add("\xC3\xA4pfel/\xE6\x97\xA5\xE6\x9C\xAC.txt", Pattern(5000, 3, true));  // Äpfel/日本.txt
  // The directory carries creation and access times but no mTime, so the time checks cover both
  // defined and undefined fields.
  CWriteItem dir;
  dir.name = NameFromUtf8("emptydir");
  dir.isDir = true;
  dir.attribDefined = true;
  dir.attrib = 0x10;
  dir.cTimeDefined = dir.aTimeDefined = true;
  dir.cTime = 131000000000000000ull;
  dir.aTime = 131500000000000000ull;
  items.push_back(dir);
  // The anti-item sets no attributes or times, so those properties must come back empty.
  CWriteItem anti;
  anti.name = NameFromUtf8("gone.txt");
  anti.isAnti = true;
  items.push_back(anti);
  // A 1-byte file after the directory and anti-item checks that items with streams still line up
  // after items that have none.
  add("last.bin", Pattern(1, 4, false));
  return items;
}

struct CGraphCase {
  const char *Name;
  CWriteOptions Options;
};

// block 0 leaves the LZMA2 block size at the writer's default; the 64 KiB dictionary keeps the
// test quick.
CWriteOptions Opts(EMethod m, EFilter f = EFilter::kNone, bool solid = true, UInt64 block = 0,
                   bool packHeader = false) {
  CWriteOptions o;
  o.method = m;
  o.filter = f;
  o.solid = solid;
  o.lzma2BlockSize = block;
  o.packHeader = packHeader;
  o.level = 1;
  o.dictSize = 1 << 16;
  return o;
}

std::vector<CGraphCase> GraphCases() {
  std::vector<CGraphCase> c = {
      {"Copy", Opts(EMethod::kCopy)},
      {"CopyNonSolid", Opts(EMethod::kCopy, EFilter::kNone, false)},
      {"Lzma", Opts(EMethod::kLzma)},
      {"LzmaNonSolid", Opts(EMethod::kLzma, EFilter::kNone, false)},
      {"Lzma2", Opts(EMethod::kLzma2)},
      {"Lzma2MultiBlock", Opts(EMethod::kLzma2, EFilter::kNone, true, 65536)},
      {"Lzma2PackedHeader", Opts(EMethod::kLzma2, EFilter::kNone, true, 0, true)},
      {"X86Lzma2", Opts(EMethod::kLzma2, EFilter::kX86)},
      {"X86Lzma2MultiBlock", Opts(EMethod::kLzma2, EFilter::kX86, true, 100000)},
      {"X86Lzma", Opts(EMethod::kLzma, EFilter::kX86)},
      {"PpcLzma", Opts(EMethod::kLzma, EFilter::kPpc)},
      {"Ia64Lzma2", Opts(EMethod::kLzma2, EFilter::kIa64)},
      {"ArmLzma2", Opts(EMethod::kLzma2, EFilter::kArm)},
      {"ArmtLzma", Opts(EMethod::kLzma, EFilter::kArmt)},
      {"SparcLzma2", Opts(EMethod::kLzma2, EFilter::kSparc, false)},
      {"DeltaLzma", Opts(EMethod::kLzma, EFilter::kDelta)},
      {"Bcj2", Opts(EMethod::kBcj2)},
      {"Bcj2NonSolidPackedHeader", Opts(EMethod::kBcj2, EFilter::kNone, false, 0, true)},
  };
  // Index 15 is DeltaLzma, so a case added before it would move the delta distance to another
  // case.
  c[15].Options.deltaDistance = 4;
  CWriteOptions bcj2Lzma = Opts(EMethod::kBcj2);
  bcj2Lzma.bcj2MainMethod = EMethod::kLzma;
  c.push_back({"Bcj2MainLzma", bcj2Lzma});
  CWriteOptions lzmaHeader = Opts(EMethod::kLzma2, EFilter::kNone, false, 0, true);
  lzmaHeader.headerMethod = EMethod::kLzma2;
  lzmaHeader.folderCrc = true;
  // Combines an LZMA2-packed header with folder CRCs, which none of the list entries above set.
  c.push_back({"FolderCrcLzma2Header", lzmaHeader});
  return c;
}

class HandlerRoundTrip : public ::testing::TestWithParam<CGraphCase> {};

TEST_P(HandlerRoundTrip, ExtractsEveryItemExactly) {
  const std::vector<CWriteItem> items = SampleItems();
  CBytes archive;
  ASSERT_EQ(WriteArchive(items, GetParam().Options, archive), S_OK);

  // Each archive is opened and checked twice, with one and then two threads.
  for (UInt32 threads : {1u, 2u}) {
    HRESULT openResult;
    CRef<NArchive::N7z::C7zHandler> handler = OpenHandler(archive, &openResult, threads);
    ASSERT_EQ(openResult, S_OK);
    UInt32 count = 0;
    handler->GetItemCount(&count);
    ASSERT_EQ(count, items.size());

    UInt64 totalSize = 0;
    for (UInt32 i = 0; i < count; i++) {
      const CWriteItem &w = items[i];
      // The expected path is the stored name with each slash turned into a backslash.
      std::u16string expected(w.name.begin(), w.name.end());
      for (char16_t &c : expected)
        if (c == u'/')
          c = u'\\';
      EXPECT_EQ(ItemPath(handler, i), expected) << i;
      PROPVARIANT v;
      handler->GetProperty(i, kItemPropIsDir, &v);
      EXPECT_EQ(v.boolVal != 0, w.isDir) << i;
      handler->GetProperty(i, kItemPropSize, &v);
      // Directories and the anti-item have empty data, so their size must be 0.
      EXPECT_EQ(VariantUInt64(v), w.data.size()) << i;
      handler->GetProperty(i, kItemPropIsAnti, &v);
      EXPECT_EQ(v.boolVal != 0, w.isAnti) << i;
      handler->GetProperty(i, kItemPropAttrib, &v);
      EXPECT_EQ(v.vt, w.attribDefined ? VT_UI4 : VT_EMPTY) << i;
      if (w.attribDefined)
        EXPECT_EQ(v.ulVal, w.attrib);
      handler->GetProperty(i, kItemPropMTime, &v);
      EXPECT_EQ(v.vt, w.mTimeDefined ? VT_FILETIME : VT_EMPTY) << i;
      if (w.mTimeDefined)
        EXPECT_EQ(v.filetime.dwLowDateTime | ((UInt64)v.filetime.dwHighDateTime << 32), w.mTime);
      handler->GetProperty(i, kItemPropCTime, &v);
      // Only emptydir has a cTime, so every other item must report an empty variant here.
      EXPECT_EQ(v.vt, w.cTimeDefined ? VT_FILETIME : VT_EMPTY) << i;
      handler->GetProperty(i, kItemPropEncrypted, &v);
      EXPECT_EQ(v.vt, VT_BOOL);
      EXPECT_EQ(v.boolVal, 0);
      totalSize += w.data.size();
    }

    CRef<CExtractRecorder> rec(new CExtractRecorder());
    ASSERT_EQ(handler->Extract(nullptr, 0xFFFFFFFF, 0, rec), S_OK);
    // Total and the last completed value both equal the sum of sizes: 3 + 300000 + 0 + 70000 +
    // 5000 + 1 = 375004.
    EXPECT_EQ(rec->Total, totalSize);
    EXPECT_EQ(rec->LastCompleted, totalSize);
    ASSERT_EQ(rec->Events.size(), items.size());
    for (UInt32 i = 0; i < count; i++) {
      EXPECT_EQ(rec->Events[i].Index, i);
      EXPECT_EQ(rec->Events[i].AskMode, kExtractModeExtract);
      EXPECT_EQ(rec->Events[i].Result, kItemResultOk) << i;
      // Directories and anti-items are announced and OK but carry no data to compare.
      if (!items[i].isDir && !items[i].isAnti) {
        EXPECT_TRUE(rec->Data[i] == items[i].data) << "item " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Graphs, HandlerRoundTrip, ::testing::ValuesIn(GraphCases()),
                         [](const ::testing::TestParamInfo<CGraphCase> &info) { return info.param.Name; });

}  // namespace
