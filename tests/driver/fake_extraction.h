// A test double of the extraction contract: it "extracts" by copying
// chosen files into the output folder and returns a chosen outcome, and it
// records how the driver called it.
#pragma once

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "extract/extraction_contract.h"

class CFakeExtraction : public IExtractionService {
 public:
  // Outcome to give.
  bool registryAvailable = true;
  HRESULT loadResult = S_OK;
  HRESULT result = S_OK;
  bool corrupt = false;
  std::wstring message;
  std::vector<std::pair<std::wstring, std::wstring>> payload;  // (name in the output folder, source file)
  bool removeOutputFolder = false;  // makes the output folder unusable as the current folder
  // Keeps a handle on the output folder this long after the extraction, as
  // a process the installer program started may (0: none).
  unsigned holdOutputFolderMs = 0;

  // What the driver did.
  int registriesCreated = 0;
  int liveRegistries = 0;
  int loadCalls = 0;
  int extractCalls = 0;
  std::wstring archivePath;
  std::wstring outputFolder;
  bool outputFolderExisted = false;
  bool showProgress = false;

  ~CFakeExtraction();
  IUnknown *CreateFormatRegistry() override;
  HRESULT LoadFormatRegistry(IUnknown *registry) override;
  HRESULT RunExtraction(IUnknown *registry, const WString &archivePath, const WString &outputFolder, bool showProgress,
                        bool &corrupt, WString &message) override;

 private:
  std::thread _holder;
};
