/*
 * Opens the file at a request's path as a first-level archive by trying the registered format
 * handlers on it. OpenArchiveFile builds a progress relay that serves as the open callback.
 * OpenLevelOne then opens the file stream and calls OpenFormats, which ranks formats by extension
 * and asks each handler to open the stream until one accepts. After each handler's answer,
 * ReadOpenErrorInfo copies its error and warning flags, texts, physical size and offset into the
 * level. On success the level goes into the opener; on S_FALSE the saved error info and the
 * rejected path go there instead.
 */
#include "extract/archive_opener.h"

#include <memory>

#include "common/file_system.h"
#include "common/prop_value.h"
#include "common/property_ids.h"
#include "common/text_services.h"
#include "extract/read_file_stream.h"

namespace {

// Holds a property variant that starts empty with a zeroed value and is cleared on destruction, so
// each handler answer is released however the reading function returns.
struct CArcProp {
  PROPVARIANT value;
  CArcProp() {
    value.vt = VT_EMPTY;
    value.wReserved1 = value.wReserved2 = value.wReserved3 = 0;
    VariantUInt64(value) = 0;
  }
  ~CArcProp() { ClearVariantRecord(&value); }
};

bool IsSplitFormat(const CFormatInfo &info) { return IsEqualAsciiNoCase(info.name, "split"); }

bool IsExcluded(const CGrowVector<int> *excluded, int index) {
  if (!excluded)
    return false;
  // Binary search, so the excluded list must be sorted ascending for a present index to be found;
  // a null list excludes nothing.
  UInt32 left = 0, right = excluded->Size();
  while (left < right) {
    const UInt32 mid = (left + right) / 2;
    const int value = (*excluded)[mid];
    if (value == index)
      return true;
    if (value < index)
      left = mid + 1;
    else
      right = mid;
  }
  return false;
}

// Flags answered as empty, or as a 32- or 64-bit unsigned value (low 32
// bits); any other type is not something a handler gives.
UInt32 ReadFlags(IArchiveHandler *handler, UInt32 propId, bool *defined, HRESULT &result) {
  CArcProp prop;
  result = handler->GetArchiveProp(propId, &prop.value);
  // On a failing query the code goes out through result and defined is left untouched, so callers
  // check result before using the value.
  if (result != S_OK)
    return 0;
  if (prop.value.vt == VT_EMPTY)
    return 0;
  if (prop.value.vt != VT_UI4 && prop.value.vt != VT_UI8)
    throw COpenLayerError{E_FAIL};
  if (defined)
    *defined = true;
  return prop.value.vt == VT_UI4 ? prop.value.ulVal : (UInt32)VariantUInt64(prop.value);
}

// Leaves text unchanged when the property is empty; a string answer is copied in, and any other
// type gives the fallback text.
HRESULT ReadText(IArchiveHandler *handler, UInt32 propId, const WChar *fallback, WString &text) {
  CArcProp prop;
  RETURN_IF_NOT_OK(handler->GetArchiveProp(propId, &prop.value));
  if (prop.value.vt == VT_EMPTY)
    return S_OK;
  if (prop.value.vt == VT_BSTR)
    text.SetFromSystemString(prop.value.bstrVal);
  else
    text = fallback;
  return S_OK;
}

// Empty (nothing recorded), or a signed or unsigned 32- or 64-bit number.
HRESULT ReadNumber(IArchiveHandler *handler, UInt32 propId, bool &defined, UInt64 &number) {
  CArcProp prop;
  RETURN_IF_NOT_OK(handler->GetArchiveProp(propId, &prop.value));
  defined = true;
  switch (prop.value.vt) {
    case VT_EMPTY:
      defined = false;
      return S_OK;
    case VT_I4:
      // A signed 32-bit value is sign-extended, so -1 becomes 0xFFFFFFFFFFFFFFFF.
      number = (UInt64)(Int64)prop.value.lVal;
      return S_OK;
    case VT_UI4:
      number = prop.value.ulVal;
      return S_OK;
    case VT_I8:
    case VT_UI8:
      number = VariantUInt64(prop.value);
      return S_OK;
    default:
      return E_FAIL;
  }
}

// Tries format handlers on request.stream in ranked order and keeps the first that opens it in
// level.handler. It returns S_OK then, S_FALSE when none does, or the first other failure code.
HRESULT OpenFormats(COpenedArchive &level, COpenRequest &request) {
  level.handler.Release();
  level.errorInfo.Clear();

  const WString fileName = PathNamePart(level.path);
  WString extension;
  const int dot = fileName.FindLast((WChar)'.');
  if (dot >= 0)
    extension = WString(fileName.Ptr(dot + 1));

  const CPtrVector<CFormatInfo> &formats = request.registry->Formats;
  CGrowVector<int> order;
  UInt32 numMainFormats = 0;
  // A forced format is the only candidate. Otherwise formats whose extension list holds the file's
  // extension come first, then the rest in registry order. For example, with formats zip and 7z
  // and a file named a.7z, the order is 7z then zip and numMainFormats is 1; with no match
  // numMainFormats is the whole list.
  if (request.mode.forcedFormatIndex >= 0) {
    order.Add(request.mode.forcedFormatIndex);
    numMainFormats = 1;
  } else {
    UInt32 foundByExtension = 0;
    CGrowVector<int> others;
    for (UInt32 i = 0; i < formats.Size(); i++) {
      // The split format is skipped while the requested file is opened with ignoreSplit set, and
      // whenever no archive may be returned.
      if (IsSplitFormat(formats[i]) && (level.ignoreSplit || !request.mode.canReturnArchive))
        continue;
      if (IsExcluded(request.excludedFormats, (int)i))
        continue;
      if (formats[i].FindExtension(extension) >= 0) {
        order.Add((int)i);
        foundByExtension++;
      } else {
        others.Add((int)i);
      }
    }
    for (int index : others)
      order.Add(index);
    numMainFormats = foundByExtension != 0 ? foundByExtension : order.Size();
  }

  const UInt64 searchLimit = request.mode.maxStartOffsetDefined ? request.mode.maxStartOffset : kMaxStartOffset;

  UInt64 fileSize = 0;
  // Seeking to offset 0 from the end yields the size, then the stream goes back to the start.
  RETURN_IF_NOT_OK(request.stream->Seek(0, 2, &fileSize));
  RETURN_IF_NOT_OK(request.stream->Seek(0, 0, nullptr));
  level.fileSize = fileSize;

  // The size is recorded before this exit, so even a level that may not return an archive reports
  // it.
  if (!request.mode.canReturnArchive)
    return S_FALSE;

  for (UInt32 i = 0; i < order.Size(); i++) {
    const int formatIndex = order[i];
    level.formatIndex = formatIndex;
    RETURN_IF_NOT_OK(request.relay->SetTotal(nullptr, &fileSize));
    // Each handler starts reading from offset 0, wherever the previous one left the stream.
    RETURN_IF_NOT_OK(request.stream->Seek(0, 0, nullptr));
    IArchiveHandler *created = nullptr;
    try {
      created = formats[(UInt32)formatIndex].createHandler();
    } catch (...) {
      // Any exception while creating a handler is reported as out of memory; a null handler just
      // moves on to the next format.
      return E_OUTOFMEMORY;
    }
    if (!created)
      continue;
    CRef<IArchiveHandler> handler(created);
    UInt64 limit = searchLimit;
    // Open receives limit by pointer, so each format gets a fresh copy of searchLimit.
    const HRESULT openResult = handler->Open(request.stream, &limit, request.callback);
    RETURN_IF_NOT_OK(ReadOpenErrorInfo(level, handler, 0, openResult));
    if (openResult == S_OK) {
      level.handler = handler;
      return S_OK;
    }
    // Only S_FALSE, meaning not this format, lets the loop try the next format; any other failure
    // ends the open.
    if (openResult != S_FALSE)
      return openResult;
    // When the first candidate was the only main one (forced, or the single extension match), its
    // error info is kept in nonOpenErrorInfo for the caller.
    if (i == 0 && numMainFormats == 1) {
      level.nonOpenErrorInfo = level.errorInfo;
      level.nonOpenErrorInfo.errorFormatIndex = formatIndex;
      // The file is an archive of this format, only a damaged one: no
      // other format (and no companion file) is to be tried.
      if (!request.mode.canReturnParser && level.errorInfo.IsRecognised())
        return S_FALSE;
    }
  }
  return level.handler ? S_OK : S_FALSE;
}

bool HasExeExtension(const WString &path) {
  if (path.Len() <= 4)
    return false;
  return IsEqualAsciiNoCase(WString(path.Ptr(path.Len() - 4)), ".exe");
}

// Opens the requested file and tries every format on it. When that finds no archive, no format
// recognised the file as damaged, and the name ends in .exe, it tries a companion file with the
// same base name and a .dat extension, for example setup.exe then setup.dat.
HRESULT OpenLevelOne(COpenedArchive &level, COpenRequest &request) {
  CRef<CReadFileStream> stream(new CReadFileStream);
  if (!stream->File.OpenForReading(level.requestedPath.Ptr())) {
    // The system's error number itself, as the engine reports it; a
    // failure without one must still not read as success.
    const DWORD error = GetLastError();
    return error == 0 ? E_FAIL : (HRESULT)error;
  }
  request.stream = static_cast<ISeekableReader *>(stream.Get());
  // Split is kept out only for this attempt on the requested file itself.
  level.ignoreSplit = true;
  HRESULT result = OpenFormats(level, request);
  level.ignoreSplit = false;

  if (result != S_FALSE || !request.relay || level.nonOpenErrorInfo.IsRecognised())
    return result;
  if (!HasExeExtension(level.requestedPath))
    return result;

  WString companion = level.requestedPath.Left(level.requestedPath.Len() - 4);
  companion += WTEXT(".dat");
  const CPtrVector<CFormatInfo> &formats = request.registry->Formats;
  for (UInt32 i = 0; i < formats.Size(); i++) {
    if (IsSplitFormat(formats[i]))
      continue;
    level.path = companion;
    CFsEntryInfo &info = request.relay->FileInfo;
    // A companion that is missing, is a folder, or fails to open is passed over; reopening the
    // same stream's file closes its earlier handle first.
    if (!info.Find(companion) || info.IsFolder() || !stream->File.OpenForReading(companion.Ptr()))
      continue;
    request.stream = static_cast<ISeekableReader *>(stream.Get());
    level.nonOpenErrorInfo.Clear();
    if (OpenFormats(level, request) == S_OK)
      return S_OK;
  }
  return S_FALSE;
}

}  // namespace

// Resets the level's size fields and reads the handler's error and warning flags and texts. When
// the open succeeded or the error is recognised, it also reads the physical size and start offset.
// Example: fileSize 1000, start 0, offset 100 and physicalSize 800 give end 900, a tail of 100
// bytes and 800 available; physicalSize 950 gives end 1050 and unexpectedEnd.
HRESULT ReadOpenErrorInfo(COpenedArchive &level, IArchiveHandler *handler, UInt64 startPosition,
                          HRESULT openResult) {
  level.physicalSize = 0;
  level.physicalSizeDefined = false;
  level.offset = 0;
  level.availablePhysicalSize = level.fileSize - startPosition;
  COpenErrorInfo &info = level.errorInfo;
  info.Clear();

  HRESULT result = S_OK;
  info.errorFlags = ReadFlags(handler, kArcPropErrorFlags, &info.errorFlagsDefined, result);
  RETURN_IF_NOT_OK(result);
  info.warningFlags = ReadFlags(handler, kArcPropWarningFlags, nullptr, result);
  RETURN_IF_NOT_OK(result);
  RETURN_IF_NOT_OK(ReadText(handler, kArcPropErrorText, WTEXT("Unknown error"), info.errorText));
  RETURN_IF_NOT_OK(ReadText(handler, kArcPropWarningText, WTEXT("Unknown warning"), info.warningText));

  // An unrecognised failure leaves the sizes at their defaults, since there is no archive to
  // measure.
  if (openResult != S_OK && !info.IsRecognised())
    return S_OK;

  bool sizeDefined = false, offsetDefined = false;
  UInt64 physicalSize = 0, offset = 0;
  RETURN_IF_NOT_OK(ReadNumber(handler, kArcPropPhysicalSize, sizeDefined, physicalSize));
  RETURN_IF_NOT_OK(ReadNumber(handler, kArcPropOffset, offsetDefined, offset));
  if (sizeDefined) {
    level.physicalSize = physicalSize;
    level.physicalSizeDefined = true;
  }
  if (offsetDefined)
    level.offset = (Int64)offset;

  level.availablePhysicalSize = level.fileSize - startPosition - (UInt64)level.offset;
  if (level.physicalSizeDefined) {
    const UInt64 end = startPosition + (UInt64)level.offset + level.physicalSize;
    if (end < level.fileSize) {
      level.availablePhysicalSize = level.physicalSize;
      info.thereIsTail = true;
      info.tailSize = level.fileSize - end;
    } else if (end > level.fileSize) {
      info.unexpectedEnd = true;
    }
  }
  return S_OK;
}

HRESULT OpenArchiveFile(CArchiveOpener &opener, COpenRequest &request, IOpenWatcher *watcher) {
  CRef<COpenProgressRelay> relay(new COpenProgressRelay);
  relay->Watcher = watcher;

  WString folder, name;
  MakeFullPathSplit(request.filePath, folder, name);  // on failure the path is used as it is
  relay->Init(folder, name);
  request.callback = relay.Get();
  request.relay = relay;

  opener.Clear();
  // A type list of 32 or more entries is refused before any file is opened.
  if (request.types && request.types->Size() >= 32)
    return E_NOTIMPL;

  // The level is owned here until it is handed to opener.levels; on any other return the
  // unique_ptr deletes it.
  std::unique_ptr<COpenedArchive> level(new COpenedArchive);
  level->path = request.filePath;
  level->requestedPath = request.filePath;
  HRESULT result = OpenLevelOne(*level, request);
  if (result == S_OK) {
    // Only the first level is opened here: an answer naming a main
    // sub-file would lead into an inner archive, which no handler of this
    // program gives; a failing query still ends the open.
    CArcProp mainSubfile;
    result = level->handler->GetArchiveProp(kArcPropMainSubfile, &mainSubfile.value);
    if (result != S_OK)
      return result;
    opener.levels.Add(level.release());
    opener.isOpen = true;
    return S_OK;
  }
  if (result == S_FALSE) {
    opener.nonOpenErrorInfo = level->nonOpenErrorInfo;
    opener.rejectedPath = level->path;
  }
  return result;
}
