// The object through which the archive handler delivers items to the disk:
// for every item it reads the path, attributes, folder and anti-item flags
// and time, builds the target under the output folder, creates the folders
// on the way, replaces an existing file and hands out a verified output
// file; after the item it sets the time, has the digest checked and sets
// the attributes. It also carries the progress state that the dialog
// shares with the worker, the corrupt flag and the one failure text the
// engine passes to the driver, and watches the open for a Cancel.
#pragma once

#include "common/archive_interfaces.h"
#include "common/component.h"
#include "common/text_string.h"
#include "extract/open_watcher.h"
#include "extract/progress_window.h"
#include "extract/verified_out_file.h"

class CSfxExtractCallback : public IExtractCallback, public IOpenWatcher {
 public:
  // Only the base identifier is answered (with the IExtractCallback
  // pointer): callers hold the object through that pointer and never ask.
  HRESULT QueryInterface(REFIID iid, void **out) override;
  COMPONENT_REFCOUNT

  CSfxExtractCallback() = default;
  virtual ~CSfxExtractCallback() = default;

  void Init(IArchiveHandler *handler, const WString &outputFolder, const WString &defaultItemName,
            const FILETIME &defaultTime, UInt32 defaultAttributes);

  // ITotalProgress
  HRESULT SetTotal(UInt64 total) override;
  HRESULT SetCompleted(const UInt64 *completed) override;
  // IExtractCallback
  HRESULT GetStream(UInt32 index, IByteWriter **out, Int32 extractMode) override;
  HRESULT PrepareItem(Int32 extractMode) override;
  HRESULT SetItemResult(Int32 itemResult) override;
  // IOpenWatcher
  HRESULT CheckOpenStop() override;
  HRESULT SetOpenTotal(const UInt64 *files, const UInt64 *bytes) override;
  HRESULT SetOpenCompleted(const UInt64 *files, const UInt64 *bytes) override;
  HRESULT OpenFinished() override;

  bool Corrupt() const { return _corrupt; }
  const WString &Message() const { return _message; }
  CProgressWindow &ProgressDialog() { return _progressDialog; }
  CProgressState &Progress() { return _progressDialog.State; }

 private:
  HRESULT PrepareItemTarget(UInt32 index, IByteWriter **out);

  CRef<IArchiveHandler> _handler;
  WString _outputFolder;  // ends with a separator
  WString _itemPath;
  WString _diskPath;
  bool _extractMode = false;
  FILETIME _itemTime = {0, 0};
  bool _itemIsFolder = false;
  UInt32 _itemAttributes = 0;
  CVerifiedOutFile *_outFile = nullptr;  // not counted; _outStream holds it
  CRef<ISeekableWriter> _outStream;
  WString _defaultItemName;
  FILETIME _defaultTime = {0, 0};
  UInt32 _defaultAttributes = 0;
  CProgressWindow _progressDialog;
  bool _corrupt = false;
  WString _message;
};
