// What the entry point does before the run: the command line and the own
// file path.
#pragma once

#include "driver/run_sequence.h"

// The run inputs from a full command line: parameters split, trimmed and
// "-y" taken off; the own path from the module file name.
CRunInputs PrepareRunInputs(const WString &commandLine, HMODULE module);

// The module's full path; empty when the system gives none or more than
// 260 characters (a path that long could not be opened by the plain file
// calls either).
WString OwnModulePath(HMODULE module);
