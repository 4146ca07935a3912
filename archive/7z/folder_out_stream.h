// C7zFolderOutStream: the output of a folder's decode. It cuts the decoded
// bytes into the folder's items, asks the extract callback for a stream per
// item, checks each item's CRC-32 and reports the item's result. Items that
// have to be decoded only to reach a later requested item are announced as
// skipped; bytes after the last requested item end the decode early with
// S_WRITE_CUT.
#pragma once

#include "archive/7z/database.h"
#include "common/archive_interfaces.h"
#include "common/component.h"

namespace NArchive {
namespace N7z {

// Extract modes and item results under the names the handler uses.
constexpr Int32 kAskExtract = kExtractModeExtract;
constexpr Int32 kAskTest = kExtractModeTest;
constexpr Int32 kAskSkip = kExtractModeSkip;
constexpr Int32 kOpResultOk = kItemResultOk;
constexpr Int32 kOpResultUnsupportedMethod = kItemResultUnsupportedMethod;
constexpr Int32 kOpResultDataError = kItemResultDataError;
constexpr Int32 kOpResultCrcError = kItemResultCrcError;
constexpr Int32 kOpResultDataAfterEnd = kItemResultDataAfterEnd;
constexpr UInt32 kReportFolderIndex = 2;

// While an item's CRC is computed, bytes go to the item stream in pieces of
// this size, so the CRC runs over data that is still in the cache.
constexpr UInt32 kCrcChunk = 0x100000;

class C7zFolderOutStream : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)

  C7zFolderOutStream(const C7zDatabase *db, IExtractCallback *callback, bool testMode, bool checkCrc)
      : _testMode(testMode), _checkCrc(checkCrc), _db(db), _callback(callback) {}
  virtual ~C7zFolderOutStream() = default;

  // Starts a run of `count` requested items beginning at item `first`;
  // `requested` lists them (null: every item of the run). Announces the
  // empty items at the start of the run.
  HRESULT Init(UInt32 first, const UInt32 *requested, UInt32 count);
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override;
  // Gives every unfinished requested item of the run, and the skipped
  // items between them, the result `r`.
  HRESULT FailRemainingItems(Int32 r);
  bool WantsMore() const { return _remaining != 0; }

 private:
  HRESULT OpenItem(bool corrupted);
  HRESULT CloseItem();
  HRESULT CloseItemWithResult(Int32 r);
  HRESULT ProcessEmptyItems();

  CRef<IByteWriter> _itemStream;
  bool _testMode;
  bool _checkCrc;
  bool _itemOpen = false;
  bool _crcThisItem = false;
  UInt32 _crc = 0;  // CRC-32 of the item's bytes so far
  UInt64 _bytesLeft = 0;
  const UInt32 *_requested = nullptr;
  UInt32 _remaining = 0;
  UInt32 _currentItem = 0;
  const C7zDatabase *_db;
  CRef<IExtractCallback> _callback;
};

}  // namespace N7z
}  // namespace NArchive
