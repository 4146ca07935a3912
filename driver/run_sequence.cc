#include "driver/run_sequence.h"

#include "common/file_system.h"
#include "common/messages.h"
#include "common/temp_folder.h"
#include "common/text_services.h"
#include "driver/config_block.h"
#include "driver/launch.h"

namespace {

// String-table entries of the extraction error box.
const UInt32 kIdExtractionFailedCaption = 7;
const UInt32 kIdExtractionFailedText = 8;

const int kExitStarted = 0;
const int kExitFailed = 1;

// A process the installer program started may hold the temporary folder
// for a moment after the program ended (a console program's console host
// does); removal of a folder still there is tried again for up to three
// seconds before the folder is given up.
const int kRemoveAttempts = 30;
const DWORD kRemoveRetryMs = 100;

void RemoveTempFolder(CTempFolder &folder) {
  for (int attempt = 1; !folder.Remove() && attempt < kRemoveAttempts && PathExists(folder.Path()); attempt++)
    Sleep(kRemoveRetryMs);
}

void ShowUnlessSilent(const CRunInputs &inputs, const WChar *text) {
  if (!inputs.silent)
    ShowInstallerError(nullptr, WString(text));
}

// What the run needs from the configuration, with the defaults of a stub
// that carries no block.
struct CRunSettings {
  bool showProgress = true;
  WString folderPrefix = WTEXT(".\\");
  WString runProgram;
  WString executeFile = WTEXT("SetupQuellfield.exe");
  WString executeParameters;
};

enum class EConfigOutcome { kRun, kDeclined, kFailed };

EConfigOutcome ReadSettings(const CRunInputs &inputs, CRunSettings &settings) {
  BString text;
  if (!ReadConfigBlock(inputs.ownPath, kConfigStartMarker, kConfigEndMarker, text)) {
    ShowUnlessSilent(inputs, WTEXT("Can't load config info"));
    return EConfigOutcome::kFailed;
  }
  if (text.IsEmpty())
    return EConfigOutcome::kRun;

  CSfxConfig config;
  if (!ParseConfigText(text, config)) {
    ShowUnlessSilent(inputs, WTEXT("Config failed"));
    return EConfigOutcome::kFailed;
  }
  const WString title = FindConfigValue(config, "Title");
  const WString beginPrompt = FindConfigValue(config, "BeginPrompt");
  settings.showProgress = !IsEqualAsciiNoCase(FindConfigValue(config, "Progress"), "no");
  if (FindConfigPair(config, "Directory") >= 0)
    settings.folderPrefix = FindConfigValue(config, "Directory");
  if (!beginPrompt.IsEmpty() && !inputs.silent)
    if (MessageBoxW(nullptr, beginPrompt, title, MB_YESNO | MB_ICONQUESTION) != IDYES)
      return EConfigOutcome::kDeclined;
  settings.runProgram = FindConfigValue(config, "RunProgram");
  settings.executeFile = FindConfigValue(config, "ExecuteFile");
  settings.executeParameters = FindConfigValue(config, "ExecuteParameters");
  return EConfigOutcome::kRun;
}

void ReportExtractionFailure(const CRunInputs &inputs, HRESULT result, bool corrupt, WString message) {
  if (inputs.silent)
    return;
  if (result == S_FALSE || corrupt) {
    message = LoadResourceText(kIdExtractionFailedText);
    result = E_FAIL;
  } else if (result == E_ABORT) {
    return;  // the user cancelled and knows it
  }
  if (message.IsEmpty())
    message = SystemErrorText((UInt32)result);
  MessageBoxW(nullptr, message, LoadResourceText(kIdExtractionFailedCaption), MB_ICONERROR | MB_SYSTEMMODAL);
}

// Extraction, launch and wait inside the temporary folder; the caller
// cleans up.
int ExtractAndLaunch(const CRunInputs &inputs, const CRunSettings &settings, IExtractionService &extraction,
                     IUnknown *registry, const WString &tempFolder, WString &savedFolder, bool &restoreFolder) {
  bool corrupt = false;
  WString message;
  const HRESULT result =
      extraction.RunExtraction(registry, inputs.ownPath, tempFolder, settings.showProgress, corrupt, message);
  if (result != S_OK) {
    ReportExtractionFailure(inputs, result, corrupt, message);
    return kExitFailed;
  }

  GetCurrentFolder(savedFolder);
  restoreFolder = true;
  if (!SetCurrentFolder(tempFolder))
    return kExitFailed;

  CLaunchRequest request;
  request.executeFile = settings.executeFile;
  request.executeParameters = settings.executeParameters;
  request.runProgram = settings.runProgram;
  request.folderPrefix = settings.folderPrefix;
  request.tempFolder = tempFolder;
  request.passedParameters = inputs.passedParameters;
  request.silent = inputs.silent;
  HANDLE process = nullptr;
  if (!LaunchInstallerProgram(request, process))
    return kExitFailed;
  if (process)
    WaitForInstallerProgram(process);
  return kExitStarted;
}

}  // namespace

int RunInstaller(const CRunInputs &inputs, IExtractionService &extraction) {
  CRunSettings settings;
  switch (ReadSettings(inputs, settings)) {
    case EConfigOutcome::kFailed:
      return kExitFailed;
    case EConfigOutcome::kDeclined:
      return kExitStarted;
    case EConfigOutcome::kRun:
      break;
  }

  CTempFolder tempFolder;
  if (!tempFolder.Create(WTEXT("7zS"))) {
    ShowUnlessSilent(inputs, WTEXT("Can not create temp folder archive"));
    return kExitFailed;
  }

  CRef<IUnknown> registry(extraction.CreateFormatRegistry());
  WString savedFolder;
  bool restoreFolder = false;
  int exitCode = kExitFailed;
  if (!registry || extraction.LoadFormatRegistry(registry) != S_OK) {
    // Shown even in silent mode: without codecs nothing can ever work, and
    // a silent installation must not fail without a word.
    ShowInstallerError(nullptr, WString(WTEXT("Can not load codecs")));
  } else {
    exitCode = ExtractAndLaunch(inputs, settings, extraction, registry, tempFolder.Path(), savedFolder, restoreFolder);
  }

  // A current folder that cannot even be read back (longer than the read
  // buffer: the system may accept a temporary folder path beyond it) is
  // still the temporary folder, which cannot be removed while it is current.
  if (restoreFolder) {
    WString current;
    if (!GetCurrentFolder(current) || current != savedFolder)
      SetCurrentFolder(savedFolder);
  }
  registry.Release();
  RemoveTempFolder(tempFolder);
  return exitCode;
}
