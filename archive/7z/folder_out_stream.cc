/*
 * Splits a folder's decoded bytes among its items, in order, and reports each item to the extract
 * callback. Init positions on the first item and settles any leading empty items. Write feeds
 * bytes to the open item's stream and CRC, closes the item when its size is used up and then opens
 * the next. FailRemainingItems closes the rest with a given result. When _requested is set, it
 * lists the item indexes asked for; other items are opened in skip mode but still consume their
 * bytes.
 */
#include "archive/7z/folder_out_stream.h"

#include "compress/crc32.h"

namespace NArchive {
namespace N7z {

HRESULT C7zFolderOutStream::Init(UInt32 first, const UInt32 *requested, UInt32 count) {
  _currentItem = first;
  _requested = requested;
  _remaining = count;
  _itemOpen = false;
  return ProcessEmptyItems();
}

HRESULT C7zFolderOutStream::ProcessEmptyItems() {
  // Zero-size items never receive bytes from Write, so they are opened and closed here at once.
  while (_remaining != 0 && _db->Items[_currentItem].Size == 0) {
    RETURN_IF_NOT_OK(OpenItem(false));
    RETURN_IF_NOT_OK(CloseItem());
  }
  return S_OK;
}

HRESULT C7zFolderOutStream::OpenItem(bool corrupted) {
  const C7zFileItem &item = _db->Items[_currentItem];
  const bool isAnti = _db->IsItemAnti(_currentItem);
  Int32 mode;
  if (_requested && *_requested != _currentItem)
    mode = kAskSkip;
  else
    mode = _testMode ? kAskTest : kAskExtract;
  // Data known to be bad is not written out; anti-items and directories
  // carry no data and are still processed.
  if (corrupted && mode == kAskExtract && !isAnti && !item.IsDir)
    mode = kAskTest;
  _itemStream.Release();
  RETURN_IF_NOT_OK(_callback->GetStream(_currentItem, _itemStream.Out(), mode));
  _crc = 0;
  _crcThisItem = _checkCrc && item.CrcDefined && !item.IsDir;
  _itemOpen = true;
  _bytesLeft = item.Size;
  // An extract request that the callback answers with no stream becomes a skip, except for
  // anti-items and directories.
  if (mode == kAskExtract && !_itemStream && !isAnti && !item.IsDir)
    mode = kAskSkip;
  return _callback->PrepareItem(mode);
}

HRESULT C7zFolderOutStream::CloseItem() {
  const C7zFileItem &item = _db->Items[_currentItem];
  const Int32 r = (_crcThisItem && item.Crc != _crc) ? kOpResultCrcError : kOpResultOk;
  return CloseItemWithResult(r);
}

HRESULT C7zFolderOutStream::CloseItemWithResult(Int32 r) {
  _itemStream.Release();
  _itemOpen = false;
  // Without a request list every item counts down _remaining; with one, only the requested item
  // advances the list.
  if (!_requested) {
    _remaining--;
  } else if (*_requested == _currentItem) {
    _requested++;
    _remaining--;
  }
  _currentItem++;
  return _callback->SetItemResult(r);
}

HRESULT C7zFolderOutStream::Write(const void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  const Byte *p = static_cast<const Byte *>(data);
  while (size != 0) {
    if (_itemOpen) {
      UInt32 cur = size < _bytesLeft ? size : (UInt32)_bytesLeft;
      if (_crcThisItem && cur > kCrcChunk)
        cur = kCrcChunk;
      HRESULT result = S_OK;
      if (_itemStream) {
        UInt32 accepted = 0;
        result = _itemStream->Write(p, cur, &accepted);
        cur = accepted;
      }
      if (_crcThisItem)
        _crc = NCompress::Crc32Update(_crc, p, cur);
      if (processed)
        *processed += cur;
      p += cur;
      size -= cur;
      _bytesLeft -= cur;
      if (_bytesLeft == 0) {
        RETURN_IF_NOT_OK(CloseItem());
        RETURN_IF_NOT_OK(ProcessEmptyItems());
      }
      RETURN_IF_NOT_OK(result);
      // A stream that accepted nothing ends the loop, and processed then tells how far the write
      // got.
      if (cur == 0)
        break;
    } else {
      RETURN_IF_NOT_OK(ProcessEmptyItems());
      // The bytes belong to items after the last requested one.
      if (_remaining == 0)
        return S_WRITE_CUT;
      RETURN_IF_NOT_OK(OpenItem(false));
    }
  }
  return S_OK;
}

HRESULT C7zFolderOutStream::FailRemainingItems(Int32 r) {
  while (_remaining != 0) {
    if (_itemOpen)
      RETURN_IF_NOT_OK(CloseItemWithResult(r));
    else
      RETURN_IF_NOT_OK(OpenItem(true));
  }
  return S_OK;
}

}  // namespace N7z
}  // namespace NArchive
