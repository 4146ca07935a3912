/*
 * Tests the file writer that checks what it wrote against an expected SHA-512, the digest table
 * lookup, and the read stream. The fixture loads the built-in table with three names. It opens a
 * verified file under a table name, writes pieces and reads the verdict from Close: S_OK only when
 * the hashed bytes match that exact name's entry. Other tests show that the digest follows the
 * order of writes, that lookup stops on overrunning lengths, and that CReadFileStream reads, seeks
 * and reports its size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extract/digest_lookup.h"
#include "extract/read_file_stream.h"
#include "extract/verified_out_file.h"
#include "platform/sha512.h"

namespace {

// Uses EXPECT inside, so a failing hash step marks the calling test without stopping it.
std::vector<Byte> Sha512Of(const std::string &data) {
  CSha512 hash;
  std::vector<Byte> digest(64);
  UInt32 length = 0;
  EXPECT_TRUE(hash.Init());
  EXPECT_TRUE(hash.Update(data.data(), data.size()));
  EXPECT_TRUE(hash.Final(digest.data(), &length));
  EXPECT_EQ(length, 64u);
  return digest;
}

// Fills a table the way the packer does: every value split into two arrays
// whose exclusive-or gives it back.
void FillTable(volatile CDigestTable &table, const std::vector<std::pair<std::string, std::string>> &entries) {
  // Names are packed back to back in the shared arrays; offset is where the current one begins,
  // and NameLengths holds each length.
  UInt32 offset = 0;
  // Every length is cleared first, so entries beyond entries.size() stay at length 0.
  for (UInt32 i = 0; i < kMaxDigestEntries; i++)
    table.NameLengths[i] = 0;
  for (UInt32 i = 0; i < entries.size(); i++) {
    const std::string &name = entries[i].first;
    table.NameLengths[i] = (UInt32)name.size();
    for (size_t k = 0; k < name.size(); k++) {
      // The mask depends on the byte's position in the packed arrays: position 0 gets 0x5A,
      // position 1 gets 0x61, and NamesA ^ NamesB yields the name byte.
      const Byte mask = (Byte)(0x5A + 7 * (offset + k));
      table.NamesA[offset + k] = mask;
      table.NamesB[offset + k] = (Byte)(mask ^ (Byte)name[k]);
    }
    offset += (UInt32)name.size();
    const std::vector<Byte> digest = Sha512Of(entries[i].second);
    for (UInt32 k = 0; k < 64; k++) {
      // Digest masks repeat for every entry: byte k gets k*13 truncated to a byte, so k = 20 gives
      // 260, stored as 4.
      table.DigestsA[i * 64 + k] = (Byte)(k * 13);
      table.DigestsB[i * 64 + k] = (Byte)(digest[k] ^ (Byte)(k * 13));
    }
  }
}

// Widens an ASCII string to WString.
WString W(const char *ascii) { return WString::FromBytes(ascii); }

// The built-in table sits in a read-only section; the tests make its pages
// writable to play the packer's part.
class BuiltInTable : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD old = 0;
    // The table is refilled before each test with the same three entries; VirtualProtect must
    // succeed or the writes below would fault.
    ASSERT_TRUE(VirtualProtect(const_cast<CDigestTable *>(&kBuiltInDigestTable), sizeof(CDigestTable),
                               PAGE_READWRITE, &old));
    FillTable(const_cast<volatile CDigestTable &>(kBuiltInDigestTable),
              {{"setup\\app.dat", "payload"}, {"empty.txt", ""}, {"SetupQuellfield.exe", "MZ program"}});
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // An existing folder from an earlier run makes CreateDirectoryW fail, and that failure is
    // ignored, so the folder is reused.
    _folder = std::wstring(temp) + L"qf-verified-test";
    CreateDirectoryW(_folder.c_str(), nullptr);
  }
  void TearDown() override {
    DeleteFileW(Path(L"out.bin").c_str());
    // Only out.bin is removed first; RemoveDirectoryW fails if anything else was left in the
    // folder.
    RemoveDirectoryW(_folder.c_str());
  }
  std::wstring Path(const wchar_t *name) { return _folder + L"\\" + name; }

  // Writes `pieces` through a verified file opened under `name` and closes it.
  HRESULT WriteAndClose(const char *name, const std::vector<std::string> &pieces) {
    CRef<CVerifiedOutFile> file(new CVerifiedOutFile);
    if (!file->Open(Path(L"out.bin").c_str(), true, W(name)))
      return E_UNEXPECTED;
    for (const std::string &piece : pieces) {
      UInt32 done = 0;
      HRESULT r = file->Write(piece.data(), (UInt32)piece.size(), &done);
      if (r != S_OK)
        return r;
      EXPECT_EQ(done, piece.size());
    }
    // Close's result carries the digest verdict.
    return file->Close();
  }

  std::wstring _folder;
};

TEST_F(BuiltInTable, TheMagicIdentifiesTheTable) {
  EXPECT_EQ(std::memcmp(const_cast<const char *>(kBuiltInDigestTable.Magic), kDigestTableMagic, 16), 0);
}

struct CloseCase {
  const char *name;
  std::vector<std::string> pieces;
  HRESULT expected;
};

TEST_F(BuiltInTable, CloseComparesTheDigestOfTheNamedEntry) {
  const CloseCase cases[] = {
      {"setup\\app.dat", {"pay", "", "load"}, S_OK},       // pieces and a 0-byte write
      {"empty.txt", {}, S_OK},                             // digest of empty input
      {"SetupQuellfield.exe", {"MZ program"}, S_OK},
      {"SETUP\\APP.DAT", {"payload"}, E_FAIL},             // letter case differs
      {"setup\\app.da", {"payload"}, E_FAIL},              // one shorter
      {"setup\\app.dat2", {"payload"}, E_FAIL},            // one longer
      {"setup\\app.dat", {"payload!"}, E_FAIL},            // content differs
      {"other.txt", {""}, E_FAIL},                         // not in the table
      {"", {""}, E_FAIL},                                  // unused entries never match
  };
  for (const CloseCase &c : cases)
    EXPECT_EQ(WriteAndClose(c.name, c.pieces), c.expected) << c.name;
}

TEST_F(BuiltInTable, DigestFollowsTheOrderOfWritesNotTheFinalContent) {
  CRef<CVerifiedOutFile> file(new CVerifiedOutFile);
  ASSERT_TRUE(file->Open(Path(L"out.bin").c_str(), true, W("setup\\app.dat")));
  UInt32 done = 0;
  ASSERT_EQ(file->Write("payXXXX", 7, &done), S_OK);
  // Origin 0 seeks from the start, so "load" overwrites the bytes at offsets 3 to 6.
  ASSERT_EQ(file->Seek(3, 0, nullptr), S_OK);
  ASSERT_EQ(file->Write("load", 4, &done), S_OK);
  // The file now holds "payload", but the digest saw "payXXXXload".
  EXPECT_EQ(file->Close(), E_FAIL);
}

TEST_F(BuiltInTable, OpenWorksOnceAndSeekChecksTheOrigin) {
  CRef<CVerifiedOutFile> file(new CVerifiedOutFile);
  ASSERT_TRUE(file->Open(Path(L"out.bin").c_str(), true, W("empty.txt")));
  // A second Open on the same object fails while the first stays usable.
  EXPECT_FALSE(file->Open(Path(L"out.bin").c_str(), true, W("empty.txt")));
  // The origin must be 0, 1 or 2; 3 is rejected.
  EXPECT_EQ(file->Seek(0, 3, nullptr), STG_E_INVALIDFUNCTION);
  void *reader = nullptr;
  EXPECT_EQ(file->QueryInterface(IID_IByteWriter, &reader), E_NOINTERFACE);
  EXPECT_EQ(file->Close(), S_OK);
  CRef<CVerifiedOutFile> unopened(new CVerifiedOutFile);
  // A never-opened file fails both Close and Write, and Write still zeroes done.
  EXPECT_EQ(unopened->Close(), E_FAIL);
  UInt32 done = 7;
  EXPECT_EQ(unopened->Write("x", 1, &done), E_FAIL);
  EXPECT_EQ(done, 0u);
}

TEST(DigestLookup, TwentyOneNamesNeverAllPass) {
  // Static storage starts zeroed, and FillTable then sets only the first 20 lengths.
  static CDigestTable table;
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 20; i++)
    entries.push_back({"file" + std::to_string(i), "content" + std::to_string(i)});
  FillTable(table, entries);
  Byte digest[64];
  for (int i = 0; i < 20; i++)
    EXPECT_TRUE(LookupExpectedDigestIn(table, W(("file" + std::to_string(i)).c_str()), digest));
  // Only 20 entries were filled, so the 21st name is not found.
  EXPECT_FALSE(LookupExpectedDigestIn(table, W("file20"), digest));
  // Lengths that run past the name arrays end the lookup instead of reading on.
  table.NameLengths[0] = kDigestNameCapacity + 1;
  EXPECT_FALSE(LookupExpectedDigestIn(table, W("file1"), digest));
}

TEST(ReadFileStream, ReadsSeeksAndAnswersOnlyItsInterfaces) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring path = std::wstring(temp) + L"qf-read-stream.bin";
  {
    CFileHandle out;
    ASSERT_TRUE(out.CreateForWriting(path.c_str(), true));
    UInt32 done = 0;
    ASSERT_TRUE(out.WriteFully("0123456789", 10, &done));
  }
  CRef<CReadFileStream> stream(new CReadFileStream);
  ASSERT_TRUE(stream->File.OpenForReading(path.c_str()));
  // p starts non-null so the test proves QueryInterface clears it on failure.
  void *p = reinterpret_cast<void *>(1);
  EXPECT_EQ(stream->QueryInterface(IID_IByteReader, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  ISeekableReader *seekable = stream;
  // The implicit conversion shows ISeekableReader derives from IByteReader.
  IByteReader *asReader = seekable;  // used as a sequential reader
  char buf[8] = {};
  UInt32 got = 5;
  // A zero-byte read succeeds and resets got from 5 to 0.
  EXPECT_EQ(asReader->Read(buf, 0, &got), S_OK);
  EXPECT_EQ(got, 0u);
  UInt64 pos = 0;
  // Origin 2 is the end: 10 - 4 gives position 6, leaving "6789" to read.
  EXPECT_EQ(seekable->Seek(-4, 2, &pos), S_OK);
  EXPECT_EQ(pos, 6u);
  EXPECT_EQ(asReader->Read(buf, 8, &got), S_OK);
  EXPECT_EQ(std::string(buf, got), "6789");
  EXPECT_EQ(seekable->Seek(0, 7, &pos), STG_E_INVALIDFUNCTION);
  UInt64 size = 0;
  EXPECT_EQ(stream->GetSize(&size), S_OK);
  EXPECT_EQ(size, 10u);
  // The stream is released before DeleteFileW so the file is not still held open.
  stream.Release();
  DeleteFileW(path.c_str());
}

}  // namespace
