// Cancel pressed in a real installer's progress dialog: the confirmation
// box holds the extraction; No lets it go on to the end and the program
// runs, Yes stops it without any error box. The payload is large enough
// that the extraction is still running when the robot presses Cancel.
#include <gtest/gtest.h>

#include "installer_kit.h"
#include "installer_lab.h"

namespace {

const wchar_t kAbortCaption[] = L"Abort Install";
const wchar_t kAbortText[] = L"Are you sure you want to abort the installation?";

// Eight files of 6 MiB, stored: writing and hashing them takes a few
// seconds under Wine, long enough for the robot's press.
const int kBigFiles = 8;
const size_t kBigFileSize = 6u << 20;

class CancelInstaller : public CInstallerLab {
 protected:
  std::wstring BigInstaller() {
    CInstallerParts parts;
    parts.options.method = N7zOut::EMethod::kCopy;
    for (int i = 0; i < kBigFiles; i++) {
      const std::u16string name = u"big" + std::u16string(1, (char16_t)(u'0' + i)) + u".bin";
      parts.Add(FileItem(name, RandomBytes(kBigFileSize, 100 + i)));
    }
    return Place(L"big.exe", InstallerImage(parts, ArchiveOf(parts)));
  }

  static void ExpectOneConfirmation(const CRunOutcome &outcome, int pressed) {
    ASSERT_EQ(outcome.progressDialogs.size(), 1u);
    EXPECT_EQ(outcome.progressDialogs[0].pressed, IDCANCEL);
    ASSERT_EQ(outcome.boxes.size(), 1u) << "the extraction ended before Cancel was pressed (payload too small?)";
    EXPECT_EQ(outcome.boxes[0].caption, kAbortCaption);
    EXPECT_EQ(outcome.boxes[0].text, kAbortText);
    EXPECT_EQ(outcome.boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_EQ(outcome.boxes[0].pressed, pressed);
  }
};

TEST_F(CancelInstaller, AnsweredNoTheExtractionGoesOnAndTheProgramRuns) {
  const CRunOutcome outcome = Run(BigInstaller(), L"", IDNO, IDCANCEL);
  ExpectOneConfirmation(outcome, IDNO);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(outcome.programStarted);
  EXPECT_NE(outcome.report.find("big7.bin (" + std::to_string(kBigFileSize) + " bytes)"), std::string::npos)
      << outcome.report;
  EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(CancelInstaller, AnsweredYesTheRunEndsWithoutAnErrorBox) {
  const CRunOutcome outcome = Run(BigInstaller(), L"", IDYES, IDCANCEL);
  ExpectOneConfirmation(outcome, IDYES);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_FALSE(outcome.programStarted);
  EXPECT_TRUE(TempFolderEmpty());
}

}  // namespace
