// Progress="no" in the configuration: the extraction runs without any
// window; the results are those of a run with the dialog (a good installer
// starts its program, a damaged one shows its error box and exits with 1).
#include <gtest/gtest.h>

#include "installer_kit.h"
#include "installer_lab.h"

namespace {

struct CNoProgressRow {
  const char *name;
  const char *value;  // letter case does not matter
  bool damaged;
};

const CNoProgressRow kRows[] = {
    {"GoodInstaller", "no", false},
    {"DamagedInstaller", "NO", true},
};

class NoProgress : public CInstallerLab, public ::testing::WithParamInterface<CNoProgressRow> {};

TEST_P(NoProgress, NoWindowAndTheSameResults) {
  CInstallerParts parts;
  // A block replaces the default program name: it names it again.
  parts.configText = std::string("ExecuteFile=\"SetupQuellfield.exe\"\nProgress=\"") + GetParam().value + "\"\n";
  parts.Add(FileItem(u"data.bin", RandomBytes(200000, 3)));
  if (GetParam().damaged)
    parts.items.back().data[100] ^= 1;
  const CRunOutcome outcome = Run(Place(L"quiet.exe", InstallerImage(parts, ArchiveOf(parts))));
  EXPECT_TRUE(outcome.progressDialogs.empty());
  if (GetParam().damaged) {
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].caption, kFailedCaption);
    EXPECT_EQ(outcome.boxes[0].text, SystemText(E_FAIL));
    EXPECT_FALSE(outcome.programStarted);
  } else {
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.boxes.empty());
    EXPECT_TRUE(outcome.programStarted);
  }
  EXPECT_TRUE(TempFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, NoProgress, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<CNoProgressRow> &info) { return info.param.name; });

}  // namespace
