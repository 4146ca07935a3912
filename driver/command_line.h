// Splitting the installer's own command line.
#pragma once

#include "common/text_string.h"

// Splits off the program path: a double quote toggles quoting and is
// dropped; the first space or tab outside quotes ends the path, and
// everything after that one character is the parameters. Backslashes have
// no special meaning.
void SeparateProgramPath(const WString &commandLine, WString &programPath, WString &parameters);

struct CCommandLine {
  WString parameters;  // passed on to the installer program
  bool silent = false;
};

// The split, trimmed parameters with a leading "-y" (either case, no
// separator needed) taken off as the silent switch.
CCommandLine ParseCommandLine(const WString &commandLine);
