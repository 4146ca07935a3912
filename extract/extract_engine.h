// The extraction of the archive in the installer's own file into the
// output folder: with the progress dialog the work runs on a worker thread
// while the dialog runs on the calling thread; without it the work runs on
// the calling thread. One result code, a corrupt flag and at most one
// message go back to the driver.
#pragma once

#include "common/component.h"
#include "common/text_string.h"
#include "extract/archive_opener.h"
#include "extract/format_registry.h"
#include "extract/sfx_extract_callback.h"

struct CExtractEngine {
  CFormatRegistry *registry = nullptr;  // not owned
  WString archivePath;
  WString outputFolder;
  CSfxExtractCallback *callback = nullptr;
  CRef<IExtractCallback> callbackRef;
  CArchiveOpener opener;
  HRESULT result = S_OK;
  WString message;
};

HRESULT RunExtraction(CFormatRegistry *registry, const WString &archivePath, const WString &outputFolder,
                      bool showDialog, bool &corrupt, WString &message);

// The work itself (find, open, create the folder, extract), on whatever
// thread runs it; fills the record's result and message.
void RunExtractionWork(CExtractEngine &engine);
