// Which file of the payload an installer will need to start its program,
// when the configuration leaves that to the stub's defaults.
//
// Without a configuration block the stub starts "SetupQuellfield.exe"
// through the shell; with a block that names neither ExecuteFile nor
// RunProgram it runs "setup.exe" and first checks that the temporary
// folder holds it. An installer whose payload lacks that file unpacks
// everything and then fails, so the packer warns while the payload can
// still be fixed. A program named in the configuration is not checked: it
// may lie on the target system (msiexec, a document's viewer).
#pragma once

#include <string>
#include <vector>

// A warning when the stub's defaults start a program that is not a
// top-level file of the payload (names compared as Windows compares them:
// ASCII letters in either case); empty when all is well or the
// configuration names the program itself. `configText` is what goes into
// the block (empty: no block) and has been checked.
std::string MissingProgramWarning(const std::string &configText, const std::vector<std::u16string> &topLevelFiles);
