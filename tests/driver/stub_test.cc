// The built installer stub run as a whole. Until the extraction engine is
// linked, its extraction fails with E_NOTIMPL through the normal error path;
// these tests check that path and everything before it.
#include <gtest/gtest.h>

#include <string>

#include "common/messages.h"
#include "driver/config_block.h"
#include "robot/window_robot.h"
#include "test_support.h"

namespace {

const std::string kStart = ";!@Install@!UTF-8!";
const std::string kEnd = ";!@InstallEnd@!";

class Stub : public ::testing::Test {
 protected:
  void SetUp() override {
    g_instanceHandle = GetModuleHandleW(nullptr);
    _tmp = std::make_unique<CScopedEnvironment>(L"TMP", _temp.Path());
    _tmp2 = std::make_unique<CScopedEnvironment>(L"TEMP", _temp.Path());
  }

  // A copy of the stub with `block` appended as its configuration.
  std::wstring StubWithBlock(const std::string &block) {
    std::string bytes = ReadBytes(StubPath());
    bytes += kStart + block + kEnd;
    const std::wstring path = _files / L"installer.exe";
    WriteBytes(path, bytes);
    return path;
  }

  // Runs a program, the robot answering its boxes; the exit code, or -1
  // when it had to be stopped.
  int Run(const std::wstring &program, const std::wstring &arguments, int button = IDOK) {
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
      ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
      return -1;
    }
    CWindowRobot robot(info.dwProcessId, button);
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(info.hProcess, 60000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(info.hProcess, &code);
    } else {
      TerminateProcess(info.hProcess, 99);
      ADD_FAILURE() << "the stub did not end";
    }
    boxes = robot.Finish();
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return (int)code;
  }

  bool NoRunFolderLeft() {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((_temp / L"7zS*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
      return true;
    FindClose(h);
    return false;
  }

  CScratchFolder _temp;
  CScratchFolder _files;
  std::unique_ptr<CScopedEnvironment> _tmp, _tmp2;

 public:
  std::vector<CBoxRecord> boxes;
};

TEST_F(Stub, OwnImageHoldsNoConfiguration) {
  BString text;
  EXPECT_TRUE(ReadConfigBlock(W(StubPath()), kConfigStartMarker, kConfigEndMarker, text));
  EXPECT_TRUE(text.IsEmpty());
}

TEST_F(Stub, StubWithoutArchiveFailsThroughTheErrorPath) {
  EXPECT_EQ(Run(StubPath(), L""), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Quellfield\" Extraction Failed");
  EXPECT_EQ(boxes[0].text, L"Failed to open, extract all files before executing.");
  // Icon handles do not cross processes here, so only the icon's presence
  // is checked; the run-sequence tests identify it in-process.
  EXPECT_FALSE(boxes[0].iconKind.empty());
  EXPECT_TRUE(boxes[0].topmost);
  EXPECT_TRUE(NoRunFolderLeft());
}

TEST_F(Stub, SilentSwitchSuppressesTheBox) {
  EXPECT_EQ(Run(StubPath(), L"-y /S"), 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(NoRunFolderLeft());
}

TEST_F(Stub, StartQuestionAnsweredNo) {
  EXPECT_EQ(Run(StubWithBlock("Title=\"Quellfield test\"\nBeginPrompt=\"Install now?\"\n"), L"", IDNO), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Quellfield test");
  EXPECT_EQ(boxes[0].text, L"Install now?");
  EXPECT_FALSE(boxes[0].iconKind.empty());
  EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
  EXPECT_TRUE(NoRunFolderLeft());
}

TEST_F(Stub, BrokenConfiguration) {
  const std::wstring installer = StubWithBlock("Title=\"unterminated\n");
  EXPECT_EQ(Run(installer, L""), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Quellfield Installer");
  EXPECT_EQ(boxes[0].text, L"Config failed");
  EXPECT_EQ(Run(installer, L"-Y"), 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Stub, OwnPathLongerThan260Characters) {
  // The own path is taken only up to 260 characters; a longer one leaves
  // the configuration unreadable.
  std::wstring folder = L"\\\\?\\" + _files.Path();
  while (folder.size() < 300) {
    folder += L"\\deep_folder_name_for_a_long_path";
    CreateDirectoryW(folder.c_str(), nullptr);
  }
  const std::wstring program = folder + L"\\installer.exe";
  ASSERT_TRUE(CopyFileW(StubPath().c_str(), program.c_str(), FALSE));
  std::wstring commandLine = L"\"" + program.substr(4) + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info))
     GTEST_SKIP() << "this system (Wine) cannot start a program from a path this long (" << GetLastError() << ")";
  CWindowRobot robot(info.dwProcessId, IDOK);
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  boxes = robot.Finish();
  EXPECT_EQ(code, 1u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"Can't load config info");
}

}  // namespace
