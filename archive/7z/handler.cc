/*
 * Opens a 7z archive into the handler's database and extracts requested items folder by folder.
 * Open resets the handler and runs the header reader's signature search and then its database
 * read. It stores the stream only after both calls. Extract groups the request into runs of
 * ascending items from one folder and starts the folder output stream on each run. It then decodes
 * that folder once and turns decode failures into per-item results. Progress bases grow by each
 * run's unpacked and packed sizes, so progress counts across all runs.
 */
#include "archive/7z/handler.h"

#include <new>

#include "archive/7z/folder_decoder.h"
#include "archive/7z/folder_out_stream.h"
#include "archive/7z/format.h"
#include "archive/7z/handler_factory.h"
#include "archive/7z/header_reader.h"
#include "compress/mixer/coder_progress.h"
#include "platform/system_info.h"

namespace NArchive {
namespace N7z {

UInt64 DefaultDecodeMemoryLimit() {
  UInt64 size = 0;
  if (!QueryMemorySize(&size))
    return (UInt64)0x80000000;
  // Dividing before multiplying keeps the product from overflowing. Example: 16 GiB gives 16 GiB /
  // 32 * 17 = 8.5 GiB.
  return (size / 32) * 17;
}

C7zHandler::C7zHandler() : ThreadCount(CountUsableProcessors()), MemoryLimit(DefaultDecodeMemoryLimit()) {}

HRESULT C7zHandler::Open(ISeekableReader *stream, const UInt64 *searchLimit, IOpenCallback *callback) {
  Close();
  CRef<IOpenCallback> holdCallback(callback);
  try {
    // IsArchive turns true only once a start record is found, so GetArchiveProp can report
    // kErrorFlagNotArchive for a stream with no signature.
    _db.IsArchive = false;
    C7zHeaderReader reader(New7zFolderDecoder);
    RETURN_IF_NOT_OK(reader.Open(stream, searchLimit));
    _db.IsArchive = true;
    RETURN_IF_NOT_OK(reader.ReadDatabase(_db));
    _stream = stream;
    return S_OK;
  } catch (...) {
    Close();
    return E_OUTOFMEMORY;
  }
}

HRESULT C7zHandler::Close() {
  try {
    _stream.Release();
    _db.Clear();
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT C7zHandler::GetItemCount(UInt32 *count) {
  *count = _db.NumItems();
  return S_OK;
}

HRESULT C7zHandler::Extract(const UInt32 *indices, UInt32 count, Int32 testMode, IExtractCallback *callback) {
  CRef<IExtractCallback> holdCallback(callback);
  // A count of 0xFFFFFFFF requests every item in index order.
  if (count == 0xFFFFFFFF) {
    indices = nullptr;
    count = _db.NumItems();
  }
  if (count == 0)
    return S_OK;
  return ExtractInner(indices, count, testMode != 0, callback);
}

HRESULT C7zHandler::ExtractInner(const UInt32 *indices, UInt32 count, bool testMode, IExtractCallback *callback) {
  // Maps request position i to an item index; with no index list, the request is items 0..count-1.
  auto itemAt = [indices](UInt32 i) { return indices ? indices[i] : i; };
  const UInt32 numItems = _db.NumItems();
  // Indexes come from our own callers; one out of range is refused rather
  // than read past the item table.
  for (UInt32 i = 0; indices && i < count; i++)
    if (indices[i] >= numItems)
      return E_INVALIDARG;

  // Every item that has to be decoded before a requested item of the same
  // folder counts once.
  UInt64 total = 0;
  UInt32 prevFolder = kNoFolder;
  UInt32 nextItem = 0;
  for (UInt32 i = 0; i < count; i++) {
    const UInt32 item = itemAt(i);
    const UInt32 folder = _db.ItemFolder[item];
    if (folder == kNoFolder)
      continue;
    // A new folder, or an item below the last one counted, restarts counting at the folder's first
    // item. Example: requests 5 then 3 in a folder starting at item 2 count items 2..5 and then
    // 2..3. This matches the two decodes the loop below performs for them.
    if (folder != prevFolder || item < nextItem)
      nextItem = _db.FolderStartItem[folder];
    for (; nextItem <= item; nextItem++)
      total += _db.Items[nextItem].Size;
    prevFolder = folder;
  }
  RETURN_IF_NOT_OK(callback->SetTotal(total));

  CRef<CCoderProgress> progress(new CCoderProgress());
  progress->Init(callback, false);
  C7zFolderDecoder decoder;
  CRef<IExtractResultReport> report;
  report.QueryFrom(callback);
  CRef<C7zFolderOutStream> out(new C7zFolderOutStream(&_db, callback, testMode, true));

  for (UInt32 i = 0;;) {
    RETURN_IF_NOT_OK(progress->ReportSizes(nullptr, nullptr));
    if (i == count)
      return S_OK;
    UInt64 unpacked = 0;
    UInt64 packed = 0;
    const UInt32 item = itemAt(i);
    const UInt32 folder = _db.ItemFolder[item];
    UInt32 run = 1;
    UInt32 first = item;
    if (folder != kNoFolder) {
      packed = _db.GetFolderPackSize(folder);
      UInt32 next = item + 1;
      first = _db.FolderStartItem[folder];
      UInt32 k = i + 1;
      // A run goes on while the next requested item is in the same folder and above the previous
      // one. Unpacked then covers every item from the folder's first item through the run's last
      // item.
      for (; k < count; k++) {
        const UInt32 other = itemAt(k);
        if (_db.ItemFolder[other] != folder || other < next)
          break;
        next = other + 1;
      }
      run = k - i;
      for (UInt32 j = first; j < next; j++)
        unpacked += _db.Items[j].Size;
    }
    // Items outside any folder form runs of one that start at the item itself.
    RETURN_IF_NOT_OK(out->Init(first, indices ? indices + i : nullptr, run));
    i += run;

    if (out->WantsMore()) {
      bool dataAfterEnd = false;
      HRESULT result;
      try {
        result = decoder.Decode(_stream, _db.DataStartPosition, _db, folder, &unpacked, out, progress,
                                dataAfterEnd, true, ThreadCount, MemoryLimit);
      } catch (...) {
        // An exception from decoding fails the run's open items and then ends the whole
        // extraction.
        const HRESULT failed = out->FailRemainingItems(kOpResultDataError);
        return failed != S_OK ? failed : E_FAIL;
      }
      // S_FALSE or E_NOTIMPL, or trailing data, fails the items still open. They get unsupported
      // method for E_NOTIMPL. They get data-after-end only when the decode itself succeeded, every
      // requested item finished and only extra bytes remained. Otherwise they get data error.
      if (result == S_FALSE || result == E_NOTIMPL || dataAfterEnd) {
        const bool finished = !out->WantsMore();
        Int32 opResult = kOpResultDataError;
        if (result == E_NOTIMPL)
          opResult = kOpResultUnsupportedMethod;
        else if (result != S_FALSE && finished && dataAfterEnd)
          opResult = kOpResultDataAfterEnd;
        RETURN_IF_NOT_OK(out->FailRemainingItems(opResult));
        if (finished && report)
          RETURN_IF_NOT_OK(report->ReportItemResult(kReportFolderIndex, folder, opResult));
      } else if (result != S_OK) {
        return result;
      } else {
        // A successful decode that still leaves items pending gave them no data, so they get data
        // error.
        RETURN_IF_NOT_OK(out->FailRemainingItems(kOpResultDataError));
      }
    }
    progress->OutBase += unpacked;
    progress->InBase += packed;
  }
}

HRESULT C7zHandler::GetItemPropCount(UInt32 *count) {
  *count = 0;
  return S_OK;
}
HRESULT C7zHandler::GetItemPropInfo(UInt32, WChar **, UInt32 *, UInt16 *) { return E_NOTIMPL; }
HRESULT C7zHandler::GetArchivePropCount(UInt32 *count) {
  *count = 0;
  return S_OK;
}
HRESULT C7zHandler::GetArchivePropInfo(UInt32, WChar **, UInt32 *, UInt16 *) { return E_NOTIMPL; }

}  // namespace N7z
}  // namespace NArchive

// Returns null instead of throwing when allocation fails.
IArchiveHandler *Create7zHandler() {
  return new (std::nothrow) NArchive::N7z::C7zHandler();
}
