// Archives of our writer, read by independent tools: bsdtar and py7zr must
// list and extract every graph they support with exactly the contents,
// names, sizes and times the writer was given.
#include <gtest/gtest.h>

#include "writer_tool_check.h"

using namespace N7zOut;

namespace {

constexpr UInt64 kFileTimeOf2021 = 1622548800ull * 10000000 + 116444736000000000ull;

// Bytes that look like x86 code: CALLs and JMPs with nearby targets among
// other instructions, so the branch converters have work to do.
std::vector<Byte> CodeLike(size_t size, UInt32 seed) {
  std::vector<Byte> out;
  UInt32 x = seed;
  auto next = [&] { return x = x * 1103515245u + 12345u; };
  while (out.size() < size) {
    const UInt32 r = next() >> 16;
    if (r % 5 == 0) {
      out.push_back(r & 1 ? 0xE8 : 0xE9);
      const UInt32 target = (next() >> 20) - 2048;
      for (int i = 0; i < 4; i++)
        out.push_back(Byte(target >> (8 * i)));
    } else {
      static const Byte kOps[] = {0x48, 0x89, 0xC3, 0x8B, 0x45, 0x10, 0x90, 0x0F, 0x85, 0x31, 0xC0};
      out.push_back(kOps[r % sizeof kOps]);
    }
  }
  out.resize(size);
  return out;
}

std::vector<Byte> TextLike(size_t size) {
  const std::string line = "Quellfield Installer unpacks, checks and starts the program.\n";
  std::vector<Byte> out;
  while (out.size() < size)
    out.insert(out.end(), line.begin(), line.end());
  out.resize(size);
  return out;
}

std::vector<CToolItem> SampleItems() {
  const UInt64 t = kFileTimeOf2021;
  std::vector<CToolItem> items;
  items.push_back(MakeDirItem("bin", t));
  items.push_back(MakeFileItem("bin/app.exe", CodeLike(24000, 1), t + 10000000));
  items.back().item.cTimeDefined = true;
  items.back().item.cTime = t - 5000000;
  items.back().item.aTimeDefined = true;
  items.back().item.aTime = t + 20000000 + 1234567;
  items.push_back(MakeFileItem("bin/empty.dat", {}, t));
  items.push_back(MakeFileItem("readme.txt", TextLike(3000), t + 30000000));
  items.push_back(MakeFileItem("bin/lib.dll", CodeLike(9000, 2), t + 40000000));
  items.push_back(MakeDirItem("\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9", t));
  items.push_back(MakeFileItem("\xC3\x9Cn\xC3\xAF" "c\xC3\xB8" "d\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC "
                               "\xE2\x82\xAC.txt",
                               TextLike(100), t));
  const std::string a(120, 'a'), b(150, 'b');
  items.push_back(MakeDirItem("long", t));
  items.push_back(MakeDirItem("long/" + a, t));
  items.push_back(MakeFileItem("long/" + a + "/" + b + ".txt", TextLike(10), t));
  return items;
}

std::vector<CWriteItem> WriterItems(const std::vector<CToolItem> &items) {
  std::vector<CWriteItem> out;
  for (const CToolItem &t : items)
    out.push_back(t.item);
  return out;
}

struct GraphCase {
  const char *name;
  EMethod method;
  EFilter filter;
  UInt64 blockSize;  // LZMA2 pieces, 0 for one block
  bool solid;
  bool packHeader;
  bool bsdtarReads;
  bool py7zrReads;
};

void PrintTo(const GraphCase &c, std::ostream *os) { *os << c.name; }

class WriterTools : public testing::TestWithParam<GraphCase> {};

TEST_P(WriterTools, IndependentReadersGetTheItems) {
  const GraphCase &c = GetParam();
  CWriteOptions options;
  options.method = c.method;
  options.filter = c.filter;
  options.lzma2BlockSize = c.blockSize;
  options.threads = 2;
  options.solid = c.solid;
  options.packHeader = c.packHeader;
  options.deltaDistance = 4;
  options.bcj2MainMethod = c.name == std::string("Bcj2LzmaNonSolid") ? EMethod::kLzma : EMethod::kLzma2;
  options.headerMethod = c.solid ? EMethod::kLzma : EMethod::kLzma2;
  const std::vector<CToolItem> items = SampleItems();
  std::vector<Byte> archive;
  ASSERT_EQ(WriteArchive(WriterItems(items), options, archive), S_OK);

  // py7zr decodes names unit by unit, so the sample stays within the
  // basic multilingual plane (no surrogate pairs).
  bool checked = false, missing = false;
  if (c.bsdtarReads) {
    const CToolResult r = CheckWithBsdtar(archive, items);
    EXPECT_NE(r.verdict, EToolVerdict::kMismatch) << "bsdtar: " << r.details;
    checked = checked || r.verdict == EToolVerdict::kMatches;
    missing = missing || r.verdict == EToolVerdict::kToolMissing;
  }
  if (c.py7zrReads) {
    const CToolResult r = CheckWithPy7zr(archive, items);
    EXPECT_NE(r.verdict, EToolVerdict::kMismatch) << "py7zr: " << r.details;
    checked = checked || r.verdict == EToolVerdict::kMatches;
    missing = missing || r.verdict == EToolVerdict::kToolMissing;
  }
  if (missing && !checked)
    GTEST_SKIP() << "neither bsdtar nor py7zr is installed";
}

const GraphCase kGraphs[] = {
    {"Copy", EMethod::kCopy, EFilter::kNone, 0, false, false, true, true},
    {"CopySolidPackedHeader", EMethod::kCopy, EFilter::kNone, 0, true, true, true, true},
    {"Lzma", EMethod::kLzma, EFilter::kNone, 0, true, false, true, true},
    {"LzmaNonSolidPackedHeader", EMethod::kLzma, EFilter::kNone, 0, false, true, true, true},
    {"Lzma2", EMethod::kLzma2, EFilter::kNone, 0, true, true, true, true},
    {"Lzma2NonSolid", EMethod::kLzma2, EFilter::kNone, 0, false, false, true, true},
    {"Lzma2Blocks", EMethod::kLzma2, EFilter::kNone, 4096, true, true, true, true},
    {"X86Lzma2", EMethod::kLzma2, EFilter::kX86, 0, true, true, true, true},
    {"X86Lzma2Blocks", EMethod::kLzma2, EFilter::kX86, 4096, true, false, true, true},
    // py7zr 0.11 fails even its own x86+LZMA archives of this data (CRC
    // error), so only bsdtar checks this graph.
    {"X86Lzma", EMethod::kLzma, EFilter::kX86, 0, false, true, true, false},
    {"PpcLzma2", EMethod::kLzma2, EFilter::kPpc, 0, true, false, true, true},
    {"Ia64Lzma2", EMethod::kLzma2, EFilter::kIa64, 0, true, false, true, true},
    {"ArmLzma2", EMethod::kLzma2, EFilter::kArm, 0, true, false, true, true},
    {"ArmtLzma2", EMethod::kLzma2, EFilter::kArmt, 0, true, false, true, true},
    {"SparcLzma2", EMethod::kLzma2, EFilter::kSparc, 0, false, false, true, true},
    {"DeltaLzma2", EMethod::kLzma2, EFilter::kDelta, 0, true, false, true, true},
    {"DeltaLzma", EMethod::kLzma, EFilter::kDelta, 0, false, true, true, true},
    {"X86Copy", EMethod::kCopy, EFilter::kX86, 0, true, false, true, true},
    // py7zr 0.11 reads no BCJ2.
    {"Bcj2Lzma2", EMethod::kBcj2, EFilter::kNone, 0, true, true, true, false},
    {"Bcj2Lzma2Blocks", EMethod::kBcj2, EFilter::kNone, 4096, true, false, true, false},
    {"Bcj2LzmaNonSolid", EMethod::kBcj2, EFilter::kNone, 0, false, true, true, false},
};

// What the packer does: PE files through x86 + multi-block LZMA2, the rest
// through LZMA2, in folders of consecutive items of one set.
TEST(WriterToolsMixed, MethodSetsPerItem) {
  std::vector<CToolItem> items = SampleItems();
  for (CToolItem &t : items)
    if (t.name.size() > 4 && (t.name.compare(t.name.size() - 4, 4, ".exe") == 0 ||
                              t.name.compare(t.name.size() - 4, 4, ".dll") == 0))
      t.item.methodSet = 1;
  CWriteOptions rest, code;
  rest.packHeader = true;
  code.filter = EFilter::kX86;
  code.lzma2BlockSize = 4096;
  code.threads = 2;
  std::vector<Byte> archive;
  ASSERT_EQ(WriteArchive(WriterItems(items), {rest, code}, archive), S_OK);
  // bsdtar only: py7zr 0.11 lists this archive right but leaves out its
  // last file on extraction (the last folder holds 2 files with two
  // directories between them); bsdtar extracts all of it.
  const CToolResult b = CheckWithBsdtar(archive, items);
  EXPECT_NE(b.verdict, EToolVerdict::kMismatch) << "bsdtar: " << b.details;
  if (b.verdict == EToolVerdict::kToolMissing)
    GTEST_SKIP() << "bsdtar is not installed";
}

INSTANTIATE_TEST_SUITE_P(Graphs, WriterTools, testing::ValuesIn(kGraphs),
                         [](const testing::TestParamInfo<GraphCase> &info) { return std::string(info.param.name); });

}  // namespace
