/*
 * Table tests for SeparateProgramPath and ParseCommandLine; each case gives a command line and the
 * expected split or parse result.
 */
#include <gtest/gtest.h>

#include "driver/command_line.h"
#include "test_support.h"

namespace {

struct CSplitCase {
  const wchar_t *commandLine;
  const wchar_t *programPath;
  const wchar_t *parameters;
};

TEST(CommandLine, SeparateProgramPath) {
  const CSplitCase cases[] = {
      {L"setup.exe", L"setup.exe", L""},
      {L"setup.exe -y /S", L"setup.exe", L"-y /S"},
      {L"\"C:\\Program Files\\x.exe\" -y", L"C:\\Program Files\\x.exe", L"-y"},
      {L"a\"b c\"d e", L"ab cd", L"e"},
      {L"setup.exe\t  two blanks", L"setup.exe", L"  two blanks"},
      {L" leading blank", L"", L"leading blank"},
      {L"C:\\dir\\\"x y.exe\" z", L"C:\\dir\\x y.exe", L"z"},  // backslash escapes nothing
      {L"", L"", L""},
  };
  for (const CSplitCase &c : cases) {
    WString path, parameters;
    SeparateProgramPath(WString(c.commandLine), path, parameters);
    EXPECT_EQ(S(path), c.programPath) << c.commandLine;
    EXPECT_EQ(S(parameters), c.parameters) << c.commandLine;
  }
}

struct CParseCase {
  const wchar_t *commandLine;
  bool silent;
  const wchar_t *passed;
};

TEST(CommandLine, TrimAndSilentSwitch) {
  const CParseCase cases[] = {
      {L"setup.exe", false, L""},
      {L"setup.exe -y /S", true, L"/S"},
      {L"setup.exe   -Y", true, L""},
      {L"setup.exe -yq", true, L"q"},
      {L"setup.exe /S -y", false, L"/S -y"},
      {L"\"C:\\Program Files\\x.exe\" -y", true, L""},
      {L"setup.exe /S\r", false, L"/S\r"},          // carriage return is not trimmed
      {L"setup.exe -y \t /S \n", true, L"/S"},
      {L"setup.exe -", false, L"-"},
  };
  for (const CParseCase &c : cases) {
    const CCommandLine parsed = ParseCommandLine(WString(c.commandLine));
    EXPECT_EQ(parsed.silent, c.silent) << c.commandLine;
    EXPECT_EQ(S(parsed.parameters), c.passed) << c.commandLine;
  }
}

}  // namespace
