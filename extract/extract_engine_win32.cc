#include "extract/extract_engine.h"

#include <process.h>

#include "common/file_system.h"
#include "common/messages.h"
#include "common/text_services.h"

namespace {

constexpr UInt32 kFolderErrorTextId = 3003;  // "Cannot create folder '{0}'"
constexpr UInt32 kExtractingTextId = 3300;   // "Extracting"
constexpr Int32 kProgressIconId = 1;

void DoWork(CExtractEngine &engine) {
  CFsEntryInfo archiveInfo;
  if (!archiveInfo.Find(engine.archivePath)) {
    engine.message = WTEXT("Can not find archive file");
    engine.result = E_FAIL;
    return;
  }

  COpenRequest request;
  request.registry = engine.registry;
  CGrowVector<COpenMode> types;
  CGrowVector<int> excluded;
  request.types = &types;
  request.excludedFormats = &excluded;
  request.filePath = engine.archivePath;
  engine.result = OpenArchiveFile(engine.opener, request, engine.callback);
  if (engine.result != S_OK) {
    engine.message = WTEXT("Can not open the file as archive");
    return;
  }

  WString folder = engine.outputFolder;
  EnsureTrailingSeparator(folder);
  if (!CreateFolderPath(folder)) {
    engine.message = FormatTemplate(LoadResourceText(kFolderErrorTextId), folder);
    engine.result = E_FAIL;
    return;
  }

  IArchiveHandler *handler = engine.opener.LastHandler();
  engine.callback->Init(handler, folder, WString(WTEXT("Default")), archiveInfo.writeTime, 0);
  engine.result = handler->Extract(nullptr, 0xFFFFFFFF, 0, engine.callback);
}

unsigned __stdcall WorkerRoutine(void *param) {
  CExtractEngine &engine = *static_cast<CExtractEngine *>(param);
  bool raised = false;
  try {
    DoWork(engine);
  } catch (...) {
    raised = true;
  }
  // The end notice may be posted only once the window exists; when the
  // dialog could not be shown, the engine sets the event itself and there
  // is no window to tell.
  CProgressWindow &dialog = engine.callback->ProgressDialog();
  dialog.CreatedEvent.Wait();
  if (HWND window = dialog.Window())
    PostMessageW(window, kWorkerDoneMessage, 0, 0);
  if (raised)
    engine.result = E_FAIL;
  return 0;
}

}  // namespace

void RunExtractionWork(CExtractEngine &engine) {
  // The same rule as on the worker: whatever the work raises ends the run
  // with E_FAIL instead of escaping into the driver.
  try {
    DoWork(engine);
  } catch (...) {
    engine.result = E_FAIL;
  }
}

HRESULT RunExtraction(CFormatRegistry *registry, const WString &archivePath, const WString &outputFolder,
                      bool showDialog, bool &corrupt, WString &message) {
  corrupt = false;
  CExtractEngine engine;
  engine.registry = registry;
  engine.archivePath = archivePath;
  engine.outputFolder = outputFolder;
  try {
    engine.callback = new CSfxExtractCallback;
  } catch (...) {
    return E_FAIL;  // the dialog's event could not be made
  }
  engine.callbackRef = engine.callback;

  if (showDialog) {
    CProgressWindow &dialog = engine.callback->ProgressDialog();
    dialog.IconId = kProgressIconId;
    const uintptr_t thread = _beginthreadex(nullptr, 0, WorkerRoutine, &engine, 0, nullptr);
    if (thread == 0) {
      const DWORD error = GetLastError();
      return error != 0 ? (HRESULT)error : 1;
    }
    const INT_PTR shown = dialog.Run(LoadResourceText(kExtractingTextId));
    HRESULT dialogFailure = S_OK;
    if (shown == -1) {
      // The dialog could not be shown: nobody can end it, so stop the
      // worker at its next check and release its wait for the window.
      dialogFailure = LastSystemErrorResult();
      engine.callback->Progress().RequestStop();
      dialog.CreatedEvent.Set();
    }
    WaitForSingleObject((HANDLE)thread, INFINITE);
    CloseHandle((HANDLE)thread);
    if (dialogFailure != S_OK) {
      message.Empty();  // the driver shows the system's text for the code
      return dialogFailure;
    }
  } else {
    RunExtractionWork(engine);
  }

  message = engine.message;
  if (message.IsEmpty())
    message = engine.callback->Message();
  corrupt = engine.callback->Corrupt();
  return engine.result;
}
