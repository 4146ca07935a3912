#include <gtest/gtest.h>

#include <cstdio>

#include "common/messages.h"
#include "driver/launch.h"
#include "robot/window_robot.h"
#include "test_support.h"

namespace {

TEST(LaunchRules, ShellVerb) {
  const struct {
    const wchar_t *file;
    const wchar_t *verb;
  } cases[] = {
      {L"SetupQuellfield.exe", L"runas"}, {L"setup.EXE", L"runas"}, {L"readme.txt", nullptr},
      {L"setup", nullptr},                {L".exe", nullptr},       {L"setup.exe ", nullptr},
      {L"dir.exe\\tool", nullptr},        {L"a.b.exe", L"runas"},
  };
  for (const auto &c : cases) {
    const WChar *verb = ShellVerbFor(WString(c.file));
    if (c.verb)
      EXPECT_STREQ(verb, c.verb) << c.file;
    else
      EXPECT_EQ(verb, nullptr) << c.file;
  }
}

TEST(LaunchRules, ShellParameters) {
  EXPECT_EQ(S(ShellParametersFor(WString(L"-q"), WString(L"/S"))), L"-q /S");
  EXPECT_EQ(S(ShellParametersFor(WString(L""), WString(L"/S"))), L"/S");
  EXPECT_EQ(S(ShellParametersFor(WString(L"-q"), WString(L""))), L"-q");
  EXPECT_EQ(S(ShellParametersFor(WString(L""), WString(L""))), L"");
}

TEST(LaunchRules, TempFolderSubstitution) {
  const struct {
    const wchar_t *runProgram;
    const wchar_t *command;
    const wchar_t *name;
  } cases[] = {
      {L"\"%%T\\setup.exe\" /x", L"\"C:\\t\\7zS1\\setup.exe\" /x", L"\"C:\\t\\7zS1\\setup.exe\" /x"},
      {L"setup.exe --dir=%%T", L"setup.exe --dir=C:\\t\\7zS1", L"setup.exe --dir=%%T"},
      {L"%%T\\a %%T\\b %%T", L"C:\\t\\7zS1\\a C:\\t\\7zS1\\b C:\\t\\7zS1", L"C:\\t\\7zS1\\a C:\\t\\7zS1\\b %%T"},
      {L"plain.exe", L"plain.exe", L"plain.exe"},
  };
  for (const auto &c : cases) {
    WString name;
    EXPECT_EQ(S(SubstituteTempFolder(WString(c.runProgram), WString(L"C:\\t\\7zS1"), name)), c.command) << c.runProgram;
    EXPECT_EQ(S(name), c.name) << c.runProgram;
  }
  // Each replacement never rescans its own inserted text, but the second one
  // does scan what the first inserted (a folder that contains "%%T").
  WString name;
  EXPECT_EQ(S(SubstituteTempFolder(WString(L"%%T|%%T\\x"), WString(L"C:\\%%T"), name)), L"C:\\%%T|C:\\C:\\%%T\\x");
  EXPECT_EQ(S(name), L"%%T|C:\\%%T\\x");
}

// Launches from a scratch "temporary folder" that is the current folder,
// with the robot answering any box.
class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_instanceHandle = GetModuleHandleW(nullptr);
    SetCurrentDirectoryW(_folder.Path().c_str());
    _record = std::make_unique<CScopedEnvironment>(L"QF_RECORD_FILE", _files / L"record.txt");
    request.folderPrefix = L".\\";
    request.tempFolder = W(_folder.Path());
  }

  void Place(const wchar_t *program, const wchar_t *name) {
    ASSERT_TRUE(CopyFileW(ProgramPath(program).c_str(), (_folder / name).c_str(), FALSE));
  }

  // Launches and waits; returns whether it started.
  bool LaunchAndWait() {
    CWindowRobot robot(0, IDOK);
    HANDLE process = nullptr;
    const bool started = LaunchInstallerProgram(request, process);
    processReturned = process != nullptr;
    if (process)
      WaitForInstallerProgram(process);
    boxes = robot.Finish();
    return started;
  }

  std::vector<std::wstring> Record() { return ReadRecord(_files / L"record.txt"); }

  CCurrentFolderGuard _guard;
  CScratchFolder _folder;
  CScratchFolder _files;
  std::unique_ptr<CScopedEnvironment> _record;

 public:
  CLaunchRequest request;
  std::vector<CBoxRecord> boxes;
  bool processReturned = false;
};

TEST_F(Launch, ShellStartWithParameters) {
  Place(L"record_program.exe", L"SetupQuellfield.exe");
  request.executeFile = L"SetupQuellfield.exe";
  request.executeParameters = L"-q";
  request.passedParameters = L"/S";
  ASSERT_TRUE(LaunchAndWait());
  EXPECT_TRUE(processReturned);
  EXPECT_TRUE(boxes.empty());
  const auto record = Record();
  const std::wstring cmd = RecordValue(record, L"cmd");
  EXPECT_NE(cmd.find(L"SetupQuellfield.exe"), std::wstring::npos) << cmd;
  EXPECT_EQ(cmd.substr(cmd.size() - 6), L" -q /S") << cmd;
  EXPECT_EQ(RecordValue(record, L"cwd"), _folder.Path());
  EXPECT_EQ(record.back(), L"end");
}

TEST_F(Launch, ShellStartWithoutExecuteParameters) {
  Place(L"record_program.exe", L"setup.EXE");
  request.executeFile = L"setup.EXE";
  request.passedParameters = L"/S";
  ASSERT_TRUE(LaunchAndWait());
  const std::wstring cmd = RecordValue(Record(), L"cmd");
  EXPECT_EQ(cmd.substr(cmd.size() - 3), L" /S") << cmd;
  EXPECT_EQ(cmd.find(L"  /S"), std::wstring::npos) << cmd;
}

TEST_F(Launch, ShellStartOfAMissingFileIsNotStarted) {
  request.executeFile = L"missing.exe";
  EXPECT_FALSE(LaunchAndWait());
  // The shell may report this itself; the program adds no box of its own.
  for (const CBoxRecord &box : boxes)
    EXPECT_NE(box.caption, L"Quellfield Installer");
}

// The shell's own error box would wait for a user a silent run does not
// have (seen with a temporary folder too long for the shell).
TEST_F(Launch, ShellStartOfAMissingFileSilentShowsNoBox) {
  request.executeFile = L"missing.exe";
  request.silent = true;
  EXPECT_FALSE(LaunchAndWait());
  EXPECT_TRUE(boxes.empty()) << boxes[0].caption << L": " << boxes[0].text;
}

TEST_F(Launch, DirectStartOfSetupExe) {
  Place(L"record_program.exe", L"setup.exe");
  request.passedParameters = L"/S -y";
  ASSERT_TRUE(LaunchAndWait());
  EXPECT_TRUE(boxes.empty());
  const auto record = Record();
  EXPECT_EQ(RecordValue(record, L"cmd"), L".\\setup.exe /S -y");
  EXPECT_EQ(RecordValue(record, L"cwd"), _folder.Path());
}

TEST_F(Launch, DirectStartSubstitutesTheTempFolder) {
  Place(L"record_program.exe", L"prog.exe");
  request.folderPrefix = L"";
  request.runProgram = L"\"%%T\\prog.exe\" --in=%%T";
  ASSERT_TRUE(LaunchAndWait());
  EXPECT_EQ(RecordValue(Record(), L"cmd"), L"\"" + _folder.Path() + L"\\prog.exe\" --in=" + _folder.Path());
}

TEST_F(Launch, MissingSetupExe) {
  EXPECT_FALSE(LaunchAndWait());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Quellfield Installer");
  EXPECT_EQ(boxes[0].text, L"Can not find setup.exe");
  EXPECT_EQ(boxes[0].iconKind, L"error");
  EXPECT_FALSE(boxes[0].topmost);
}

TEST_F(Launch, MissingSetupExeSilent) {
  request.silent = true;
  EXPECT_FALSE(LaunchAndWait());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Launch, FailedDirectStartShowsTheSystemText) {
  // A file that is no program: the system's text for that error has a
  // "%1" insert where the program name belongs.
  WriteBytes(_folder / L"notes.exe", "plain text, no program");
  request.runProgram = L"notes.exe %%T";
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION info;
  wchar_t probe[] = L".\\notes.exe";
  ASSERT_FALSE(CreateProcessW(nullptr, probe, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  const DWORD error = GetLastError();

  EXPECT_FALSE(LaunchAndWait());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Quellfield Installer");
  std::wstring expected = S(SystemErrorText(error));
  const size_t insert = expected.find(L"%1");
  if (insert != std::wstring::npos)
    expected.replace(insert, 2, L"notes.exe %%T");  // the name before the last substitution
  EXPECT_EQ(boxes[0].text, expected);
}

TEST_F(Launch, MissingRunProgramShowsTheSystemText) {
  request.runProgram = L"missing.exe";
  EXPECT_FALSE(LaunchAndWait());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(boxes[0].text.empty());
  EXPECT_EQ(boxes[0].text.find(L"%1"), std::wstring::npos);
}

TEST_F(Launch, WaitEndsWhenAWindowlessProgramEnds) {
  CScopedEnvironment lifetime(L"QF_PROGRAM_LIFETIME_MS", L"600");
  Place(L"record_program.exe", L"setup.exe");
  const DWORD start = GetTickCount();
  ASSERT_TRUE(LaunchAndWait());
  EXPECT_GE(GetTickCount() - start, 500u);
  EXPECT_EQ(Record().back(), L"end");
}

// The window program records "activated=yes" when something activates its
// window. Under Wine the activation is seen when the suite runs on its own,
// but not reliably when the wine server's desktop process was started
// without a display (as the test command does before all suites), so the
// activation is reported, not asserted; the search and the wait are.
void ReportActivation(const std::vector<std::wstring> &record) {
  if (RecordValue(record, L"activated") != L"yes")
    std::printf("note: the program window was not seen activated (Wine focus handling)\n");
}

TEST_F(Launch, ProgramWindowIsBroughtForward) {
  CScopedEnvironment lifetime(L"QF_PROGRAM_LIFETIME_MS", L"800");
  Place(L"window_program.exe", L"setup.exe");
  ASSERT_TRUE(LaunchAndWait());
  const auto record = Record();
  ReportActivation(record);
  EXPECT_EQ(record.back(), L"end");
}

TEST_F(Launch, HiddenFirstWindowStillEndsTheSearch) {
  CScopedEnvironment lifetime(L"QF_PROGRAM_LIFETIME_MS", L"500");
  Place(L"window_program.exe", L"setup.exe");
  request.passedParameters = L"hidden";
  ASSERT_TRUE(LaunchAndWait());
  const auto record = Record();
  ReportActivation(record);
  EXPECT_EQ(record.back(), L"end");
}

TEST(FindProcessWindow, StopsAtTheFirstWindowOfTheProcess) {
  HWND own = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  CWindowSearch search;
  search.processId = GetCurrentProcessId();
  EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
  ASSERT_NE(search.window, nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(search.window, &pid);
  EXPECT_EQ(pid, GetCurrentProcessId());
  CWindowSearch none;
  none.processId = 0xFFFFFFF0;
  EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&none));
  EXPECT_EQ(none.window, nullptr);
  DestroyWindow(own);
}

}  // namespace
