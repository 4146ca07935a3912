// Whole pack jobs, one per compression choice: the written installer must
// open with the stub's 7z reader, give back every file's bytes, use the
// chosen methods, and carry a digest table that matches its items.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "archive/7z/handler.h"
#include "archive/7z/handler_factory.h"
#include "archive/support/extract_recorder.h"
#include "packer/pack_job_fixture.h"
#include "platform/sha512.h"
#include "tools/packer/digest_table_writer.h"

namespace packtest {
namespace {

// Coder method ids as they appear in a folder's coder list. Each case gives a set of them, and
// that set must equal the ids the test reads back from the archive.
constexpr UInt64 kCopyId = 0x00, kLzma2Id = 0x21, kLzmaId = 0x030101, kX86Id = 0x03030103, kBcj2Id = 0x0303011B;

// One pack job variant. The test calls adjust on the fixture's options after the shared set-up, so
// a case only changes what it needs. The methods field must equal the set of coder ids in the
// archive, with none extra and none missing. The solid field chooses which folder count the test
// checks.
struct CRoundTripCase {
  const char *name;
  // A plain function pointer, so the entries in kRoundTrips must be lambdas that capture nothing.
  void (*adjust)(CPackOptions &);
  std::set<UInt64> methods;  // exactly the coders the archive may use
  bool solid;
};

// An x86-like executable: a PE start, then code with near calls whose
// targets the x86 converter rewrites (and must restore).
std::vector<Byte> FakeExecutable() {
  // The image comes without a digest table section, so it is 0x400 header bytes plus a 0x200 byte
  // code section.
  std::vector<Byte> exe = MakeStubImage(false);
  // 6000 copies of an 8 byte pattern add 48000 bytes. The two low bytes of each E8 operand follow
  // i and the two high bytes stay zero.
  for (UInt32 i = 0; i < 6000; i++) {
    const Byte call[] = {0x55, 0x8B, 0xEC, 0xE8, (Byte)i, (Byte)(i >> 8), 0, 0};
    exe.insert(exe.end(), call, call + sizeof(call));
  }
  return exe;
}

// A fixed seed makes the content the same on every run. Taking each value modulo 7 gives only the
// letters 'a' to 'g', so the data compresses but not to nothing.
std::vector<Byte> NoisyData(size_t size) {
  std::vector<Byte> data(size);
  UInt32 x = 12345;
  for (Byte &b : data) {
    x = x * 1103515245u + 12345u;
    b = (Byte)('a' + (x >> 16) % 7);
  }
  return data;
}

std::vector<Byte> Sha512(const std::vector<Byte> &data) {
  CSha512 hash;
  std::vector<Byte> digest(64);
  UInt32 length = 0;
  // A hashing failure is reported with EXPECT, so the test goes on, and the function still returns
  // a 64 byte vector.
  EXPECT_TRUE(hash.Init() && hash.Update(data.data(), data.size()) && hash.Final(digest.data(), &length));
  return digest;
}

// The digest table of an installer, decoded: name -> SHA-512.
std::map<std::u16string, std::vector<Byte>> DecodeTable(const std::vector<Byte> &installer) {
  std::map<std::u16string, std::vector<Byte>> entries;
  size_t offset = 0;
  std::string error;
  // If FindDigestTable gives an error message, the function returns an empty map, and the size
  // comparison in the test then fails.
  EXPECT_TRUE(FindDigestTable(installer, &offset, &error)) << error;
  if (!error.empty())
    return entries;
  CDigestTable table;
  // Copies sizeof(CDigestTable) bytes starting at the offset that FindDigestTable returned.
  std::memcpy(&table, &installer[offset], sizeof(table));
  size_t at = 0;
  // Entries end at the first zero name length or after kMaxDigestEntries. The names lie one after
  // another in NamesA and NamesB, so `at` keeps counting across entries, and name i starts at the
  // sum of the earlier lengths.
  for (UInt32 i = 0; i < kMaxDigestEntries && table.NameLengths[i] != 0; i++) {
    std::u16string name;
    for (UInt32 k = 0; k < table.NameLengths[i]; k++, at++)
      name += (char16_t)(Byte)(table.NamesA[at] ^ table.NamesB[at]);
    std::vector<Byte> digest(kDigestSize);
    for (UInt32 k = 0; k < kDigestSize; k++)
      digest[k] = table.DigestsA[i * kDigestSize + k] ^ table.DigestsB[i * kDigestSize + k];
    entries[name] = digest;
  }
  return entries;
}

class PackRoundTrip : public CPackJobTest, public ::testing::WithParamInterface<CRoundTripCase> {};

TEST_P(PackRoundTrip, GivesBackEveryFileAndAMatchingTable) {
  const CRoundTripCase &c = GetParam();
  // Reported names (as the stub sees them) -> content.
  const std::map<std::u16string, std::vector<Byte>> files = {
      {u"SetupQuellfield.exe", FakeExecutable()},
      {u"data\\a.bin", NoisyData(300000)},
      {u"data\\empty.txt", {}},
      {u"caf\u00e9.txt", {'L', 'a', 't', 'i', 'n', '-', '1'}},
  };
  // Files go into payload/ on disk, while the map keys use the backslash names the reader reports,
  // such as data\a.bin.
  WriteBytes(Root / "payload" / "SetupQuellfield.exe", files.at(u"SetupQuellfield.exe"));
  WriteBytes(Root / "payload" / "data" / "a.bin", files.at(u"data\\a.bin"));
  WriteBytes(Root / "payload" / "data" / "empty.txt", {});
  WriteBytes(Root / "payload" / fs::u8path("caf\xc3\xa9.txt"), files.at(u"caf\u00e9.txt"));
  // A folder with no files. It must still be counted in Report.Folders and appear among the
  // folders the reader reports.
  fs::create_directories(Root / "payload" / "empty_dir");
  // A file without a final line break, then an option: both must reach
  // the block.
  WriteText(Root / "config.txt", "\xEF\xBB\xBFTitle=\"Round trip\"");
  // The config file starts with a UTF-8 byte order mark and has no final newline. The text
  // expected later shows the mark removed, a newline added, and the ConfigPairs entry added after
  // it.
  Options.ConfigFile = (Root / "config.txt").u8string();
  Options.ConfigPairs = {{"Progress", "no"}};
  // The case's changes run last, so they win over every option set above.
  c.adjust(Options);

  std::string error;
  ASSERT_TRUE(Pack(&error)) << error;
  // Four files, and the empty one counts among them.
  EXPECT_EQ(Report.Files, 4u);
  EXPECT_EQ(Report.Folders, 2u);  // data, empty_dir
  const std::vector<Byte> installer = ReadBytes(Options.Output);
  ASSERT_FALSE(installer.empty());
  // After a successful job no .partial file may be left next to the output.
  EXPECT_FALSE(fs::exists(Options.Output + ".partial"));
  const std::string config(installer.begin(), installer.end());
  EXPECT_NE(config.find(";!@Install@!UTF-8!Title=\"Round trip\"\nProgress=\"no\"\n;!@InstallEnd@!"), std::string::npos);

  CRef<IArchiveHandler> handler(Create7zHandler());
  CRef<CMemoryStream> stream(new CMemoryStream(installer));
  // Open is given a search limit of 8 << 20 bytes.
  const UInt64 searchLimit = 8u << 20;
  ASSERT_EQ(handler->Open(stream, &searchLimit, nullptr), S_OK);
  CRef<CExtractRecorder> recorder(new CExtractRecorder);
  // A null index list with a count of 0xFFFFFFFF asks for every item. The recorder keeps each
  // item's bytes under its index.
  ASSERT_EQ(handler->Extract(nullptr, 0xFFFFFFFF, 0, recorder), S_OK);
  UInt32 count = 0;
  ASSERT_EQ(handler->GetItemCount(&count), S_OK);
  std::set<std::u16string> seenFiles, seenFolders;
  for (UInt32 i = 0; i < count; i++) {
    const std::u16string path = ItemPath(handler, i);
    PROPVARIANT v;
    std::memset(&v, 0, sizeof(v));
    handler->GetProperty(i, kItemPropIsDir, &v);
    // Only a VT_BOOL that is true marks a folder. Any other value makes the item a file, which
    // must then be one of the expected files.
    if (v.vt == VT_BOOL && v.boolVal) {
      seenFolders.insert(path);
      continue;
    }
    seenFiles.insert(path);
    const auto expected = files.find(path);
    ASSERT_NE(expected, files.end()) << "unexpected item " << i;
    EXPECT_EQ(recorder->Data[i], expected->second) << "item " << i;
  }
  // Every result the recorder kept must be OK, whichever item it belongs to.
  for (const auto &[index, result] : recorder->Results())
    EXPECT_EQ(result, kItemResultOk) << "item " << index;
  // The sizes match and each file was found in the map, so the archive holds exactly the expected
  // files.
  EXPECT_EQ(seenFiles.size(), files.size());
  EXPECT_EQ(seenFolders, (std::set<std::u16string>{u"data", u"empty_dir"}));

  // The table lists exactly the files, under the names the reader reports.
  const auto table = DecodeTable(installer);
  // The empty file has an entry, which holds the SHA-512 of zero bytes, and the folders have none.
  EXPECT_EQ(table.size(), files.size());
  for (const auto &[name, data] : files) {
    const auto entry = table.find(name);
    ASSERT_NE(entry, table.end()) << "missing in the table: item of " << data.size() << " bytes";
    EXPECT_EQ(entry->second, Sha512(data));
  }

  // The chosen methods are the ones used.
  const auto &db = static_cast<NArchive::N7z::C7zHandler *>(handler.Get())->Database();
  std::set<UInt64> used;
  // Collects the coder ids of all folders into one set.
  for (UInt32 f = 0; f < db.NumFolders; f++) {
    NArchive::N7z::C7zFolder folder;
    db.ParseFolder(f, folder);
    for (UInt32 k = 0; k < folder.Coders.Size(); k++)
      used.insert(folder.Coders[k].MethodId);
  }
  EXPECT_EQ(used, c.methods);
  // The empty file gives no folder, so three files carry data.
  const UInt32 filesWithData = 3;
  // A solid archive may use one folder for the executable and one for everything else. A non-solid
  // archive has one folder for each file that has data.
  if (c.solid)
    EXPECT_LE(db.NumFolders, 2u);  // executables, then the rest
  else
    EXPECT_EQ(db.NumFolders, filesWithData);
}

// For example, Bcj2 must use the BCJ2, LZMA and LZMA2 ids, Copy only the copy id with no x86
// filter even for the executable, and NoX86 only LZMA2.
const CRoundTripCase kRoundTrips[] = {
    {"Lzma2Default", [](CPackOptions &) {}, {kLzma2Id, kX86Id}, true},
    {"Lzma2SmallBlocks", [](CPackOptions &o) { o.BlockSize = 1u << 16; o.Threads = 2; }, {kLzma2Id, kX86Id}, true},
    {"Lzma", [](CPackOptions &o) { o.Method = EPackMethod::kLzma; }, {kLzmaId, kX86Id}, true},
    {"Copy", [](CPackOptions &o) { o.Method = EPackMethod::kCopy; }, {kCopyId}, true},
    {"Bcj2", [](CPackOptions &o) { o.Method = EPackMethod::kBcj2; }, {kBcj2Id, kLzmaId, kLzma2Id}, true},
    {"NoX86", [](CPackOptions &o) { o.X86ForExecutables = false; }, {kLzma2Id}, true},
    {"NonSolid", [](CPackOptions &o) { o.Solid = false; }, {kLzma2Id, kX86Id}, false},
    {"Level1OneThread", [](CPackOptions &o) { o.Level = 1; o.Threads = 1; }, {kLzma2Id, kX86Id}, true},
};

// Each case's name becomes its test name, so the names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Methods, PackRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<CRoundTripCase> &info) { return info.param.name; });

}  // namespace
}  // namespace packtest
