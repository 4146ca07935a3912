// The two calls the setup driver makes into the extraction subsystem: the
// format registry's creation and load, and the extraction of the archive
// that lies in the installer's own file. The driver sees only this
// contract; the extraction subsystem supplies the linked implementation
// (LinkedExtraction), and tests hand the driver doubles of it.
#pragma once

#include "common/component.h"
#include "common/text_string.h"

class IExtractionService {
 public:
  // A new format registry, count 0 (the caller takes the first
  // reference); null when it cannot be made.
  virtual IUnknown *CreateFormatRegistry() = 0;
  // Loads the registered formats; anything but S_OK is a load failure.
  virtual HRESULT LoadFormatRegistry(IUnknown *registry) = 0;
  // Extracts every item of the archive in `archivePath` (the installer's
  // own file) into `outputFolder` (no trailing separator), with the
  // progress dialog when `showProgress`. Returns S_OK when every item was
  // extracted and verified, S_FALSE when the file holds no archive, E_ABORT
  // when the user cancelled, another failure code otherwise. `corrupt` is
  // set when an item ended with damaged data; `message` receives the
  // engine's own text for a failure, if it has one. The caller clears both
  // before the call.
  virtual HRESULT RunExtraction(IUnknown *registry, const WString &archivePath, const WString &outputFolder,
                                bool showProgress, bool &corrupt, WString &message) = 0;

 protected:
  ~IExtractionService() = default;
};

// The extraction subsystem linked into the program.
IExtractionService &LinkedExtraction();
