/*
 * Tests the driver's entry helpers. PrepareRunInputs and OwnModulePath are checked against the
 * test's own module. The robot program is run as a child process against a stub process started by
 * the test, and its report is read back from a file.
 */
#include <gtest/gtest.h>

#include "driver/entry_point.h"
#include "test_support.h"

namespace {

TEST(EntryPoint, RunInputsFromTheCommandLine) {
  wchar_t own[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameW(nullptr, own, MAX_PATH + 1);
  // The extra blank before -y and the quoted argument show that the switch is dropped and the rest
  // passes on with its quotes.
  const CRunInputs inputs = PrepareRunInputs(WString(L"\"C:\\Program Files\\x.exe\"  -y /S \"a b\""), nullptr);
  EXPECT_TRUE(inputs.silent);
  EXPECT_EQ(S(inputs.passedParameters), L"/S \"a b\"");
  // The own path comes from the module, never from the command line.
  EXPECT_EQ(S(inputs.ownPath), std::wstring(own, n));
  EXPECT_EQ(S(OwnModulePath(GetModuleHandleW(nullptr))), std::wstring(own, n));
}

// The robot as a program, as scripts use it: it reports the stub's box.
TEST(EntryPoint, RobotProgramReportsTheStubsBox) {
  CScratchFolder folder;
  // TMP points at the scratch folder while the test runs.
  CScopedEnvironment tmp(L"TMP", folder.Path());
  std::wstring stubLine = L"\"" + StubPath() + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION stub = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &stubLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &stub));

  // An inheritable handle lets the robot's stdout and stderr go to robot.txt; the robot is created
  // with handle inheritance turned on.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  const std::wstring outPath = folder / L"robot.txt";
  HANDLE out = CreateFileW(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  STARTUPINFOW robotStartup = {};
  robotStartup.cb = sizeof(robotStartup);
  robotStartup.dwFlags = STARTF_USESTDHANDLES;
  robotStartup.hStdOutput = out;
  robotStartup.hStdError = out;
  std::wstring robotLine =
      L"\"" + ProgramPath(L"robot_program.exe") + L"\" " + std::to_wstring(stub.dwProcessId) + L" 1 30000";
  PROCESS_INFORMATION robot = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &robotLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                             &robotStartup, &robot));
  // The parent's copy is closed once the child holds its own, so the file is complete when the
  // robot exits.
  CloseHandle(out);
  // The robot gets 40 seconds and the stub another 10; either is killed on timeout, so no child
  // outlives the test.
  const bool robotEnded = WaitForSingleObject(robot.hProcess, 40000) == WAIT_OBJECT_0;
  if (!robotEnded)
    TerminateProcess(robot.hProcess, 1);
  if (WaitForSingleObject(stub.hProcess, 10000) != WAIT_OBJECT_0)
    TerminateProcess(stub.hProcess, 1);
  DWORD stubCode = 0;
  GetExitCodeProcess(stub.hProcess, &stubCode);
  for (HANDLE h : {robot.hThread, robot.hProcess, stub.hThread, stub.hProcess})
    CloseHandle(h);
  // The assertion comes only after every handle is closed, so a failure leaks nothing.
  ASSERT_TRUE(robotEnded);
  // The stub is expected to exit with code 1.
  EXPECT_EQ(stubCode, 1u);
  const std::string report = ReadBytes(outPath);
  EXPECT_NE(report.find("caption=Quellfield\" Extraction Failed\t"), std::string::npos) << report;
  EXPECT_NE(report.find("topmost=1\tpressed=1"), std::string::npos) << report;
}

}  // namespace
