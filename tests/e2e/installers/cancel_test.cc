// Cancel pressed in a real installer's progress dialog: the confirmation
// box holds the extraction; No lets it go on to the end and the program
// runs, Yes stops it without any error box. The payload is large enough
// that the extraction is still running when the robot presses Cancel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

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

// Cancel at random moments, each answered Yes after a random pause. A
// press that comes while files are being written must stop the run (exit
// 1, no box but the confirmation, program not started); one that comes
// after the extraction ended finds no dialog and the run completes. Either
// way the temporary folder is gone and nothing else changed. The moments
// spread over the first eighth of one measured uncancelled run: most of a
// run is starting processes under Wine and the robot's polling, the
// extraction itself is short, and a wider spread would mostly press after
// it (a fifth: 38 of 100 runs stopped). QF_CANCEL_RUNS sets the
// count (a longer campaign for the record).
TEST_F(CancelInstaller, CancelAtRandomMomentsLeavesNothingBehind) {
  const char *setting = std::getenv("QF_CANCEL_RUNS");
  const int runs = setting ? std::atoi(setting) : 6;
  const std::wstring installer = BigInstaller();
  const auto before = Snapshot();

  const DWORD start = GetTickCount();
  const CRunOutcome plain = Run(installer);
  const DWORD plainMs = GetTickCount() - start;
  ASSERT_EQ(plain.exitCode, 0);

  std::mt19937 random(20261216);
  int stopped = 0, completed = 0;
  for (int run = 0; run < runs; run++) {
    const DWORD pressAfterMs = std::uniform_int_distribution<DWORD>(0, plainMs / 8)(random);
    const DWORD holdMs = std::uniform_int_distribution<DWORD>(0, 500)(random);
    SCOPED_TRACE("run " + std::to_string(run) + ": Cancel after " + std::to_string(pressAfterMs) +
                 " ms, Yes after " + std::to_string(holdMs) + " ms");
    const CRunOutcome outcome = Run(installer, L"", IDYES, IDCANCEL, pressAfterMs, holdMs);
    EXPECT_TRUE(TempFolderEmpty());
    EXPECT_EQ(Snapshot(), before);
    if (outcome.exitCode == 1) {
      stopped++;
      EXPECT_FALSE(outcome.programStarted);
      ASSERT_EQ(outcome.boxes.size(), 1u);
      EXPECT_EQ(outcome.boxes[0].caption, kAbortCaption);
    } else {
      completed++;
      EXPECT_EQ(outcome.exitCode, 0);
      EXPECT_TRUE(outcome.programStarted);
      EXPECT_NE(outcome.report.find("big7.bin (" + std::to_string(kBigFileSize) + " bytes)"), std::string::npos)
          << outcome.report;
    }
  }
  std::printf("Cancel at random moments: %d runs (an uncancelled run takes %lu ms): %d stopped, %d completed\n",
              runs, (unsigned long)plainMs, stopped, completed);
  EXPECT_GT(stopped, 0) << "no press came during the extraction";
}

}  // namespace
