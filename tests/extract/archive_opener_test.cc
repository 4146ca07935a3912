// The open layer on small files with the scripted "fake" format: the
// search limit handed to handlers, the ".dat" companion and when it is
// not tried, the unconverted system error, the registry and its limit.
#include <gtest/gtest.h>

#include <cstring>

#include "common/file_system.h"
#include "common/text_services.h"
#include "extract/archive_opener.h"
#include "extract/format_registry.h"
#include "fake_archive.h"

namespace {

// Fixture for the open layer with the fake format registered and every other registered format
// excluded, so each test sees only the fake handler's answers.
class OpenLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration must come before Load, or the loaded registry would not contain the fake
    // format.
    EnsureFakeFormatRegistered();
    _registry = new CFormatRegistry;
    ASSERT_EQ(_registry->Load(), S_OK);
    // Resets the shared script so the open counts and search limit of an earlier test do not carry
    // over.
    g_fakeScript = CFakeScript();
    // Only the fake format is tried, as if it were the one registered
    // format: the rules for a damaged archive hold for exactly one.
    for (UInt32 i = 0; i < _registry->Formats.Size(); i++)
      if (!IsEqualAscii(_registry->Formats[i].name, "fake"))
        _excluded.Add((int)i);
  }

  // Opens through OpenArchiveFile with the fixture's registry, an empty type list, the exclusion
  // list from SetUp and no callback, leaving the result in _opener.
  HRESULT Open(const std::wstring &path) {
    COpenRequest request;
    request.registry = _registry;
    request.types = &_types;
    request.excludedFormats = &_excluded;
    request.filePath = W(path);
    return OpenArchiveFile(_opener, request, nullptr);
  }

  CRef<CFormatRegistry> _registry;
  CGrowVector<COpenMode> _types;
  CGrowVector<int> _excluded;
  CArchiveOpener _opener;
  CScratch _scratch;
};

// "FAKEARC payload" is 15 bytes, which is the level's recorded file size; the limit handed to the
// handler is 8 × 1024 × 1024 = 8388608.
TEST_F(OpenLayer, AnArchiveInTheFileOpensWithTheEightMebibyteLimit) {
  WriteFileBytes(_scratch / L"setup.exe", "FAKEARC payload");
  ASSERT_EQ(Open(_scratch / L"setup.exe"), S_OK);
  EXPECT_TRUE(_opener.isOpen);
  ASSERT_NE(_opener.LastHandler(), nullptr);
  EXPECT_EQ(g_fakeScript.lastSearchLimit, 8388608u);
  EXPECT_EQ(_opener.levels[0].fileSize, 15u);
}

// One row of the companion table: the file to open, its bytes, an optional ".dat" beside it, and
// the expected result and number of fake Open calls.
struct CompanionCase {
  const char *what;
  const wchar_t *exeName;
  const char *exeBytes;
  const wchar_t *datName;  // null: no companion
  bool datIsFolder;
  HRESULT expected;
  int expectedOpenCalls;  // calls of the fake handler's Open
};

class Companion : public OpenLayer, public ::testing::WithParamInterface<CompanionCase> {};

// Two Open calls mean the file itself was tried and then its companion; one means the companion
// was never opened.
TEST_P(Companion, IsTriedOnlyForAFileThatHoldsNoArchive) {
  const CompanionCase &c = GetParam();
  if (c.datName) {
    if (c.datIsFolder)
      CreateDirectoryW((_scratch / c.datName).c_str(), nullptr);
    else
      WriteFileBytes(_scratch / c.datName, "FAKEARC in the companion");
  }
  WriteFileBytes(_scratch / c.exeName, c.exeBytes);
  EXPECT_EQ(Open(_scratch / c.exeName), c.expected) << c.what;
  EXPECT_EQ(g_fakeScript.openCalls, c.expectedOpenCalls) << c.what;
  // On success the opened level must be the companion's path, not the file that was named.
  if (c.expected == S_OK)
    EXPECT_EQ(S(_opener.levels[0].path), _scratch / c.datName) << c.what;
  else
    EXPECT_FALSE(_opener.isOpen) << c.what;
}

// The upper-case row shows the ".exe" test ignores letter case. The FAKEBAD row counts as the
// format's own damaged archive, so the layer stops there instead of trying the companion.
INSTANTIATE_TEST_SUITE_P(
    Cases, Companion,
    ::testing::Values(
        CompanionCase{"upper-case EXE beside a .dat archive", L"SETUP.EXE", "MZ no archive", L"SETUP.dat", false,
                      S_OK, 2},
        CompanionCase{"no companion", L"setup.exe", "MZ no archive", nullptr, false, S_FALSE, 1},
        CompanionCase{"companion that is a folder", L"setup.exe", "MZ no archive", L"setup.dat", true, S_FALSE, 1},
        CompanionCase{"broken archive in the file: companion not tried", L"setup.exe", "FAKEBAD header",
                      L"setup.dat", false, S_FALSE, 1},
        CompanionCase{"not an .exe: no companion", L"setup.bin", "MZ no archive", L"setup.dat", false, S_FALSE,
                      1}));

// The relative path ".exe" is resolved against the scratch folder, so the current directory is
// switched there and restored at the end. A ".dat" archive sits beside it, yet only one Open call
// may happen.
TEST_F(OpenLayer, APathThatIsOnlyDotExeGetsNoCompanion) {
  wchar_t saved[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(_scratch.Path().c_str()));
  WriteFileBytes(_scratch / L".exe", "MZ no archive");
  WriteFileBytes(_scratch / L".dat", "FAKEARC");
  EXPECT_EQ(Open(L".exe"), S_FALSE);
  EXPECT_EQ(g_fakeScript.openCalls, 1);
  SetCurrentDirectoryW(saved);
}

// Holding the file open with share mode 0 makes the layer's own open fail with a sharing
// violation. The result must be that Win32 number cast directly, not wrapped as an HRESULT.
TEST_F(OpenLayer, AFileThatCannotBeReadGivesTheSystemErrorNumberItself) {
  const std::wstring path = _scratch / L"setup.exe";
  WriteFileBytes(path, "FAKEARC");
  HANDLE locked = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(path), (HRESULT)ERROR_SHARING_VIOLATION);
  CloseHandle(locked);
}

// A path that does not exist at all is reported by throwing COpenLayerError, not by a return code.
TEST_F(OpenLayer, AVanishedFileRaises) {
  EXPECT_THROW(Open(_scratch / L"missing.exe"), COpenLayerError);
}

// The file is the 7 bytes "FAKEARC", so 7 bytes are available. The fake handler gives no physical
// size, so only the error flags become defined.
TEST_F(OpenLayer, ReadOpenErrorInfoRecordsTailAndUnexpectedEnd) {
  // Through the level record directly: the fake handler answers flags only.
  WriteFileBytes(_scratch / L"setup.exe", "FAKEARC");
  ASSERT_EQ(Open(_scratch / L"setup.exe"), S_OK);
  COpenedArchive &level = _opener.levels[0];
  ASSERT_EQ(ReadOpenErrorInfo(level, level.handler, 0, S_OK), S_OK);
  EXPECT_TRUE(level.errorInfo.errorFlagsDefined);
  EXPECT_FALSE(level.physicalSizeDefined);
  EXPECT_EQ(level.availablePhysicalSize, 7u);
}

// Checks the first registered record's name and signature bytes, and that the loaded format info
// finds its extension regardless of case ("7Z" → 0) and reports -1 for one it lacks.
TEST(FormatRegistry, HoldsThe7zRecordWithItsSignatureRestored) {
  ASSERT_GE(RegisteredFormatCount(), 1u);
  const CFormatRecord &record = *RegisteredFormat(0);
  EXPECT_STREQ(record.name, "7z");
  const Byte signature[6] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
  EXPECT_EQ(std::memcmp(record.signature, signature, 6), 0);
  CRef<CFormatRegistry> registry(new CFormatRegistry);
  ASSERT_EQ(registry->Load(), S_OK);
  const CFormatInfo &info = registry->Formats[0];
  EXPECT_EQ(S(info.name), L"7z");
  ASSERT_EQ(info.extensions.Size(), 1u);
  EXPECT_EQ(S(info.extensions[0].extension), L"7z");
  EXPECT_TRUE(info.extensions[0].additionalExtension.IsEmpty());
  EXPECT_EQ(info.FindExtension(WString(WTEXT("7Z"))), 0);
  EXPECT_EQ(info.FindExtension(WString(WTEXT("exe"))), -1);
}

// Filling the table is for good: this runs last in its file and the
// fillers make no handler, so the other tests still find the fake format.
TEST(FormatRegistry, ZZA65thRegistrationIsIgnored) {
  // Registers the fake format first, so it is already in the table before the fillers occupy the
  // rest.
  EnsureFakeFormatRegistered();
  static const CFormatRecord filler = {0, 0, 0, 0, nullptr, "filler", "fill", nullptr,
                                       []() -> IArchiveHandler * { return nullptr; }, nullptr, nullptr};
  // Fills up to kMaxFormats, then registers once more; the count must stay at 64, and Load must
  // produce exactly 64 formats, fillers included.
  while (RegisteredFormatCount() < kMaxFormats)
    RegisterFormat(&filler);
  RegisterFormat(&filler);
  EXPECT_EQ(RegisteredFormatCount(), 64u);
  CRef<CFormatRegistry> registry(new CFormatRegistry);
  ASSERT_EQ(registry->Load(), S_OK);
  EXPECT_EQ(registry->Formats.Size(), 64u);
}

}  // namespace
