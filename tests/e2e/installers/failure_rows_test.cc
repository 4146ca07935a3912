// Installers that must fail, run interactively so that the box text is
// checked: whatever is wrong with the archive, the user sees one error box,
// the exit code is 1, the installer program is not started, the run's
// temporary folder is gone and nothing outside it was created or changed.
// Every installer carries the recording program as its first item, so a
// run that wrongly went on would start it.
#include <gtest/gtest.h>

#include "installer_kit.h"
#include "installer_lab.h"

namespace {

const std::u16string kEscapeName = u"qf_escape.txt";
const wchar_t kEscapeProbe[] = L"C:\\qf_escape.txt";

std::vector<Byte> Data() { return RandomBytes(3000, 7); }

class FailingInstaller : public CInstallerLab {
 protected:
  // Runs the installer and checks everything a failed run must leave.
  void ExpectFailure(const std::wstring &installer, const std::wstring &caption, const std::wstring &text) {
    DeleteFileW(kEscapeProbe);
    const auto before = Snapshot();
    const CRunOutcome outcome = Run(installer);
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].caption, caption);
    EXPECT_EQ(outcome.boxes[0].text, text);
    EXPECT_FALSE(outcome.boxes[0].iconKind.empty());
    EXPECT_TRUE(outcome.boxes[0].topmost);
    EXPECT_FALSE(outcome.programStarted) << outcome.report;
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(Exists(kEscapeProbe));
    DeleteFileW(kEscapeProbe);
  }
};

// ---------------------------------------------------------------------------
// What is wrong with the archive or its table.

struct CArchiveRow {
  const char *name;
  // Builds the installer's parts and archive; may place a companion file.
  std::vector<Byte> (*build)(CInstallerParts &parts, std::vector<Byte> &companion);
  const wchar_t *text;  // nullptr: the system's text for E_FAIL
};

std::vector<Byte> BrokenHeader(CInstallerParts &parts, std::vector<Byte> &companion) {
  parts.Add(FileItem(u"data.bin", Data()));
  std::vector<Byte> archive = ArchiveOf(parts);
  // A good archive beside it: were the companion tried after a header
  // failure, the run would succeed.
  companion = archive;
  archive[archive.size() - 3] ^= 0x40;
  return archive;
}

std::vector<Byte> FileChangedByOneByte(CInstallerParts &parts, std::vector<Byte> &) {
  parts.Add(FileItem(u"data.bin", Data()));
  parts.items.back().data[1234] ^= 1;  // the archive is consistent, the digest is not
  return ArchiveOf(parts);
}

std::vector<Byte> NameNotInTable(CInstallerParts &parts, std::vector<Byte> &) {
  parts.Add(FileItem(u"data.bin", Data()));
  parts.Add(FileItem(u"extra.txt", {'x'}), false);
  return ArchiveOf(parts);
}

std::vector<Byte> TwentyFirstFile(CInstallerParts &parts, std::vector<Byte> &) {
  // The table is full with the program and 19 files; the 21st has no room.
  for (int i = 1; i <= 20; i++) {
    char16_t name[] = u"f00.txt";
    name[1] = (char16_t)(u'0' + i / 10);
    name[2] = (char16_t)(u'0' + i % 10);
    parts.Add(FileItem(name, RandomBytes(100, i)), i < 20);
  }
  return ArchiveOf(parts);
}

std::vector<Byte> UnsupportedMethod(CInstallerParts &parts, std::vector<Byte> &) {
  parts.Add(FileItem(u"data.bin", Data()));
  return ArchiveWithChangedHeader(parts, [](N7zOut::CArchiveParts &archive) {
    archive.mainStreams.folders.back().coders[0].methodId = N7zOut::kMethodAes;
  });
}

std::vector<Byte> CrcError(CInstallerParts &parts, std::vector<Byte> &) {
  parts.Add(FileItem(u"data.bin", Data()));
  return ArchiveWithChangedHeader(parts, [](N7zOut::CArchiveParts &archive) { archive.mainStreams.itemCrcs.back() ^= 1; });
}

std::vector<Byte> FileOnAFolder(CInstallerParts &parts, std::vector<Byte> &) {
  parts.Add(FolderItem(u"data"));
  parts.Add(FileItem(u"data", Data()));
  return ArchiveOf(parts);
}

const CArchiveRow kArchiveRows[] = {
    {"BrokenHeaderWithGoodCompanion", BrokenHeader, kOpenFailedText},
    {"FileChangedByOneByte", FileChangedByOneByte, nullptr},
    {"NameNotInTable", NameNotInTable, nullptr},
    {"TwentyFirstFile", TwentyFirstFile, nullptr},
    {"UnsupportedMethod", UnsupportedMethod, L"Unsupported Method"},
    {"CrcError", CrcError, kOpenFailedText},
    {"FileWhereAFolderIs", FileOnAFolder, L"Can not delete output file"},
};

class ArchiveFailure : public FailingInstaller, public ::testing::WithParamInterface<CArchiveRow> {};

TEST_P(ArchiveFailure, ShowsItsBoxAndLeavesNothing) {
  CInstallerParts parts;
  std::vector<Byte> companion;
  const std::vector<Byte> archive = GetParam().build(parts, companion);
  ASSERT_FALSE(archive.empty());
  const std::wstring installer = Place(L"installer.exe", InstallerImage(parts, archive));
  if (!companion.empty())
    Place(L"installer.dat", companion);
  ExpectFailure(installer, kFailedCaption, GetParam().text ? GetParam().text : SystemText(E_FAIL));
}

INSTANTIATE_TEST_SUITE_P(Rows, ArchiveFailure, ::testing::ValuesIn(kArchiveRows),
                         [](const ::testing::TestParamInfo<CArchiveRow> &info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Item names that would leave the temporary folder or name a device. The
// table holds each name with the right digest, so only the stub's path
// rules stand between the item and the disk.

struct CNameRow {
  const char *name;
  const char16_t *itemName;
};

const CNameRow kNameRows[] = {
    {"DotDot", u"../qf_escape.txt"},
    {"DotDotBackslash", u"..\\qf_escape.txt"},
    {"DotDotInside", u"sub\\..\\..\\..\\qf_escape.txt"},
    {"DotDotWithBlank", u".. \\qf_escape.txt"},
    {"ThreeDots", u"...\\qf_escape.txt"},
    {"RootRelative", u"\\qf_escape.txt"},
    {"DriveAbsolute", u"C:\\qf_escape.txt"},
    {"DriveRelative", u"C:qf_escape.txt"},
    {"Unc", u"\\\\qfhost\\share\\qf_escape.txt"},
    {"LongPathPrefix", u"\\\\?\\C:\\qf_escape.txt"},
    {"AlternateStream", u"data.txt:hidden"},
    {"Con", u"CON"},
    {"Nul", u"NUL"},
    {"Com1", u"COM1"},
    {"NulWithExtensionInFolder", u"sub\\nul.txt"},
    {"LowerCaseAuxWithBlank", u"aux .log"},
};

class HostileName : public FailingInstaller, public ::testing::WithParamInterface<CNameRow> {};

TEST_P(HostileName, IsRefusedBeforeAnythingIsWritten) {
  CInstallerParts parts;
  parts.Add(FileItem(GetParam().itemName, Data()));
  const std::wstring installer = Place(L"installer.exe", InstallerImage(parts, ArchiveOf(parts)));
  ExpectFailure(installer, kFailedCaption, SystemText(E_FAIL));
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileName, ::testing::ValuesIn(kNameRows),
                         [](const ::testing::TestParamInfo<CNameRow> &info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Rows where the same archive shapes must work.

using WorkingInstaller = CInstallerLab;

TEST_F(WorkingInstaller, CompanionFileIsUsedWhenTheStubHoldsNoArchive) {
  // The counterpart of the broken-header row: the companion is found and
  // used when the installer itself holds no archive at all.
  CInstallerParts parts;
  parts.Add(FileItem(u"data.bin", Data()));
  const std::wstring installer = Place(L"installer.exe", InstallerImage(parts, {}));
  Place(L"installer.dat", ArchiveOf(parts));
  const CRunOutcome outcome = Run(installer);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_TRUE(outcome.programStarted);
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(WorkingInstaller, ReadOnlyFileIsReplacedAndTheFolderStillRemoved) {
  // The same path twice, read-only both times: the second replaces the
  // first, and the read-only file left at the end does not keep the run's
  // folder from being removed.
  CInstallerParts parts;
  parts.Add(FileItem(u"data\\locked.txt", Data(), FILE_ATTRIBUTE_READONLY));
  parts.items.push_back(FileItem(u"data\\locked.txt", Data(), FILE_ATTRIBUTE_READONLY));
  const std::wstring installer = Place(L"installer.exe", InstallerImage(parts, ArchiveOf(parts)));
  const CRunOutcome outcome = Run(installer);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.boxes.empty());
  ASSERT_TRUE(outcome.programStarted);
  EXPECT_NE(outcome.report.find("locked.txt (3000 bytes)"), std::string::npos) << outcome.report;
  EXPECT_TRUE(TempFolderEmpty());
}

}  // namespace
