// The open callback the opener hands to every handler it tries: it passes
// progress on to the engine's watcher (so a confirmed Cancel stops an
// open), describes the file being opened, and hands out further files of
// the same folder to a handler that asks for them (volumes). No handler of
// this program asks for files or names an inner archive, so the lists stay
// empty in practice; they are kept so that a handler that does is served
// correctly.
#pragma once

#include "common/archive_interfaces.h"
#include "common/component.h"
#include "common/file_system.h"
#include "common/text_string.h"
#include "common/vectors.h"
#include "extract/open_watcher.h"

class COpenProgressRelay : public IOpenCallback, public IVolumeCallback, public ISubArchiveNameSink {
 public:
  // Base identifier and IVolumeCallback give the IVolumeCallback pointer;
  // IOpenCallback has no identifier and is handed out directly.
  HRESULT QueryInterface(REFIID iid, void **out) override;
  COMPONENT_REFCOUNT

  virtual ~COpenProgressRelay() = default;

  // Stores the folder (with its trailing separator) and looks the file
  // folder + name up. The caller has found the file just before, so a
  // failed lookup raises COpenLayerError instead of returning a code.
  void Init(const WString &folderPrefix, const WString &fileName);

  // IOpenCallback
  HRESULT SetTotal(const UInt64 *files, const UInt64 *bytes) override;
  HRESULT SetCompleted(const UInt64 *files, const UInt64 *bytes) override;
  // IVolumeCallback
  HRESULT GetProperty(UInt32 propId, PROPVARIANT *value) override;
  HRESULT GetStream(const WChar *name, ISeekableReader **stream) override;
  // ISubArchiveNameSink
  HRESULT SetInnerArchiveName(const WChar *name) override;

  // Called by a handed-out stream when it goes.
  void StreamClosed(UInt32 index) { InUse[index] = false; }

  WString FolderPrefix;
  CFsEntryInfo FileInfo;
  bool SubArchiveMode = false;
  WString SubArchiveName;
  CGrowVector<WString> FileNames;
  CGrowVector<UInt64> FileSizes;
  CGrowVector<bool> InUse;
  IOpenWatcher *Watcher = nullptr;
};

// What the open layer raises where its callers have already ruled the
// failure out (the file vanished, a handler answered a flag of a type no
// handler uses); the engine turns it into E_FAIL.
struct COpenLayerError {
  HRESULT code;
};
