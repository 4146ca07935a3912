// The warning for an installer whose default program is not in its
// payload: the stub's two defaults (no block: SetupQuellfield.exe; a block
// without ExecuteFile and RunProgram: setup.exe), names compared the way
// Windows compares them, and no warning when the configuration names the
// program itself.
#include <gtest/gtest.h>

#include "packer/pack_job_fixture.h"
#include "tools/packer/started_program.h"

namespace {

struct CStartedCase {
  const char *name;
  const char *configText;
  std::vector<std::u16string> topLevelFiles;
  const char *warnedProgram;  // null: no warning
};

const CStartedCase kCases[] = {
    {"NoBlockWithDefaultProgram", "", {u"SetupQuellfield.exe", u"a.txt"}, nullptr},
    {"NoBlockNamesCompareWithoutCase", "", {u"SETUPQUELLFIELD.EXE"}, nullptr},
    {"NoBlockWithoutDefaultProgram", "", {u"setup.exe"}, "SetupQuellfield.exe"},
    {"BlockWithoutProgramHasSetupExe", "\nTitle=\"t\"\n", {u"Setup.EXE"}, nullptr},
    {"BlockWithoutProgramLacksSetupExe", "\nTitle=\"t\"\n", {u"SetupQuellfield.exe"}, "setup.exe"},
    {"CommentsOnlyAreABlock", "; nothing\n", {u"SetupQuellfield.exe"}, "setup.exe"},
    {"EmptyExecuteFileCountsAsNone", "ExecuteFile=\"\"\n", {u"SetupQuellfield.exe"}, "setup.exe"},
    {"ExecuteFileNamed", "ExecuteFile=\"msiexec.exe\"\n", {u"a.msi"}, nullptr},
    {"RunProgramNamed", "RunProgram=\"app.exe /i\"\n", {u"a.txt"}, nullptr},
    {"NoFilesAtTheTop", "", {}, "SetupQuellfield.exe"},
};

class StartedProgram : public ::testing::TestWithParam<CStartedCase> {};

TEST_P(StartedProgram, WarnsOnlyWhenTheDefaultProgramIsMissing) {
  const CStartedCase &c = GetParam();
  const std::string warning = MissingProgramWarning(c.configText, c.topLevelFiles);
  if (c.warnedProgram == nullptr) {
    EXPECT_EQ(warning, "");
  } else {
    EXPECT_NE(warning.find(std::string("start ") + c.warnedProgram + " "), std::string::npos) << warning;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartedProgram, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CStartedCase> &info) { return info.param.name; });

// The pack job looks at the top level only and still builds the installer.
class PackJobWarning : public packtest::CPackJobTest {};

TEST_F(PackJobWarning, SetupExeBelowTheTopLevelIsWarnedAbout) {
  packtest::WriteText(Root / "payload" / "sub" / "setup.exe", "MZ");
  Options.ConfigPairs = {{"Title", "t"}};
  std::string error;
  ASSERT_TRUE(Pack(&error)) << error;
  ASSERT_EQ(Report.Warnings.size(), 1u);
  EXPECT_NE(Report.Warnings[0].find("setup.exe"), std::string::npos);
  EXPECT_TRUE(packtest::fs::exists(Options.Output));
}

}  // namespace
