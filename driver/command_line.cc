/*
 * Splits the program path off a raw command line and strips a leading silent switch from the rest.
 */
#include "driver/command_line.h"

#include "common/text_services.h"

void SeparateProgramPath(const WString &commandLine, WString &programPath, WString &parameters) {
  programPath.Empty();
  parameters.Empty();
  bool quoted = false;
  for (UInt32 i = 0; i < commandLine.Len(); i++) {
    const WChar c = commandLine[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      // Only one separator is skipped here; the caller's Trim removes any further blanks.
      parameters = WString(commandLine.Ptr(i + 1), commandLine.Len() - i - 1);
      return;
    } else {
      programPath += c;
    }
  }
}

CCommandLine ParseCommandLine(const WString &commandLine) {
  CCommandLine result;
  WString programPath;
  SeparateProgramPath(commandLine, programPath, result.parameters);
  result.parameters.Trim();
  // Example: for a.exe  -Ytest the parameters trim to -Ytest, which sets silent and leaves test.
  if (StartsWithAsciiNoCase(result.parameters, "-y")) {
    result.silent = true;
    result.parameters.Delete(0, 2);
    result.parameters.Trim();
  }
  return result;
}
