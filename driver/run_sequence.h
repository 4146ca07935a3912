// The run of the installer: configuration, start question, temporary
// folder, extraction, launch, wait and clean-up. Returns the process exit
// code: 0 when the installer program was started (or the start question
// was declined), 1 on every failure.
#pragma once

#include "common/text_string.h"
#include "extract/extraction_contract.h"

struct CRunInputs {
  WString passedParameters;  // handed to the installer program
  bool silent = false;       // no question, no boxes but "Can not load codecs"
  WString ownPath;           // the installer's own file; empty when unknown
};

int RunInstaller(const CRunInputs &inputs, IExtractionService &extraction);
