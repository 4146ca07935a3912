// The open layer: turns a file path into an opened archive handler. It
// tries the registered formats in a fixed order on the file, passes every
// handler the limit up to which it may search for the start of its archive
// (the archive of an installer lies behind the program's own code), reads
// each handler's report, and, when the installer's own file holds no
// archive, tries the companion file with the extension ".dat".
#pragma once

#include "common/archive_interfaces.h"
#include "common/component.h"
#include "common/text_string.h"
#include "common/vectors.h"
#include "extract/format_registry.h"
#include "extract/open_progress_relay.h"
#include "extract/open_watcher.h"

// The archive must start within the first 8 MiB of the file: room for the
// program's own code and resources in front of it, while a file that holds
// no archive is not scanned to its end.
constexpr UInt64 kMaxStartOffset = (UInt64)8 << 20;

struct COpenMode {
  Int32 forcedFormatIndex = -1;
  bool canReturnArchive = true;
  bool canReturnParser = false;
  bool maxStartOffsetDefined = false;
  UInt64 maxStartOffset = 0;
};

struct COpenRequest {
  CFormatRegistry *registry = nullptr;
  COpenMode mode;
  const CGrowVector<COpenMode> *types = nullptr;  // one per nesting level
  const CGrowVector<int> *excludedFormats = nullptr;  // sorted
  CRef<ISeekableReader> stream;
  CRef<IByteReader> sequentialStream;  // not used by this program
  IOpenCallback *callback = nullptr;
  CRef<COpenProgressRelay> relay;
  bool standardInput = false;
  WString filePath;
};

struct COpenErrorInfo {
  bool thereIsTail = false;
  bool unexpectedEnd = false;
  bool errorFlagsDefined = false;
  UInt32 errorFlags = 0;
  UInt32 warningFlags = 0;
  Int32 errorFormatIndex = -1;
  UInt64 tailSize = 0;
  WString errorText;
  WString warningText;

  void Clear() { *this = COpenErrorInfo(); }
  // The stream is an archive of the format tried (maybe a damaged one).
  bool IsRecognised() const { return errorFlagsDefined && (errorFlags & 1) == 0; }
};

struct COpenedArchive {
  CRef<IArchiveHandler> handler;
  WString path;
  WString requestedPath;
  Int32 formatIndex = -1;
  bool ignoreSplit = false;
  COpenErrorInfo errorInfo;
  COpenErrorInfo nonOpenErrorInfo;
  UInt64 fileSize = 0;
  UInt64 physicalSize = 0;
  bool physicalSizeDefined = false;
  Int64 offset = 0;
  UInt64 availablePhysicalSize = 0;
};

struct CArchiveOpener {
  CPtrVector<COpenedArchive> levels;
  bool isOpen = false;
  COpenErrorInfo nonOpenErrorInfo;
  WString rejectedPath;

  void Clear() {
    levels.Clear();
    isOpen = false;
    nonOpenErrorInfo.Clear();
    rejectedPath.Empty();
  }
  IArchiveHandler *LastHandler() const {
    return levels.IsEmpty() ? nullptr : levels[levels.Size() - 1].handler.Get();
  }
};

// S_OK when a format accepted the file (or its companion), S_FALSE when
// none did, else the failure (the unconverted system error number when the
// file cannot be opened for reading). Raises COpenLayerError when the file
// has vanished or a handler answers its flags with an unexpected type.
HRESULT OpenArchiveFile(CArchiveOpener &opener, COpenRequest &request, IOpenWatcher *watcher);

// Reads what `handler` reports about the open just tried into the level.
HRESULT ReadOpenErrorInfo(COpenedArchive &level, IArchiveHandler *handler, UInt64 startPosition,
                          HRESULT openResult);
