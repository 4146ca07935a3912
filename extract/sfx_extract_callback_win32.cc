/*
 * Implements the per-item extraction callback on Windows. For each item, GetStream drops any
 * leftover output and reads the path, falling back to the default name. In extract mode it then
 * runs PrepareItemTarget, which reads the item's properties, checks the path and digest entry,
 * creates folders and opens a verified output file. SetItemResult closes that file with its time
 * and check, then sets attributes. Progress and stop calls go through the dialog's shared state,
 * so a confirmed Cancel makes them return E_ABORT.
 */
#include "extract/sfx_extract_callback.h"

#include "common/file_system.h"
#include "common/property_ids.h"
#include "extract/digest_lookup.h"
#include "extract/item_path_rules.h"

namespace {

// One property answer, cleared when it goes.
struct CItemProp {
  PROPVARIANT value;
  CItemProp() {
    value.vt = VT_EMPTY;
    value.wReserved1 = value.wReserved2 = value.wReserved3 = 0;
    // Zeroing the 64-bit slot also zeroes boolVal, so a handler that leaves IsDir unset reads as
    // not a folder.
    VariantUInt64(value) = 0;
  }
  ~CItemProp() { ClearVariantRecord(&value); }
  // Copying is deleted so each value is cleared exactly once, by its own destructor.
  CItemProp(const CItemProp &) = delete;
  CItemProp &operator=(const CItemProp &) = delete;
};

}  // namespace

HRESULT CSfxExtractCallback::QueryInterface(REFIID iid, void **out) {
  *out = nullptr;
  if (!IsSameId(iid, kBaseInterfaceId))
    return E_NOINTERFACE;
  *out = static_cast<IExtractCallback *>(this);
  AddRef();
  return S_OK;
}

void CSfxExtractCallback::Init(IArchiveHandler *handler, const WString &outputFolder,
                               const WString &defaultItemName, const FILETIME &defaultTime,
                               UInt32 defaultAttributes) {
  _message.Empty();
  _corrupt = false;
  _defaultItemName = defaultItemName;
  _defaultTime = defaultTime;
  _defaultAttributes = defaultAttributes;
  _handler = handler;
  _outputFolder = outputFolder;
  // The trailing separator lets item paths be appended directly.
  EnsureTrailingSeparator(_outputFolder);
}

HRESULT CSfxExtractCallback::SetTotal(UInt64 total) {
  Progress().SetTotal(total);
  return S_OK;
}

HRESULT CSfxExtractCallback::SetCompleted(const UInt64 *completed) {
  // The stop check comes before recording progress, and a paused worker waits inside it.
  RETURN_IF_NOT_OK(Progress().CheckStop());
  if (completed)
    Progress().SetCompleted(*completed);
  return S_OK;
}

HRESULT CSfxExtractCallback::CheckOpenStop() { return Progress().CheckStop(); }
HRESULT CSfxExtractCallback::SetOpenTotal(const UInt64 *, const UInt64 *) { return S_OK; }
HRESULT CSfxExtractCallback::SetOpenCompleted(const UInt64 *, const UInt64 *) { return Progress().CheckStop(); }
HRESULT CSfxExtractCallback::OpenFinished() { return S_OK; }

HRESULT CSfxExtractCallback::GetStream(UInt32 index, IByteWriter **out, Int32 extractMode) {
  *out = nullptr;
  if (Progress().IsStopRequested())
    return E_ABORT;
  // A stream left over from an item that got no result: closed unchecked.
  _outStream.Release();
  // _outFile is an uncounted alias of _outStream, so it is cleared together with the stream.
  _outFile = nullptr;

  {
    CItemProp path;
    RETURN_IF_NOT_OK(_handler->GetProperty(index, kItemPropPath, &path.value));
    if (path.value.vt == VT_EMPTY)
      _itemPath = _defaultItemName;
    else if (path.value.vt == VT_BSTR)
      _itemPath.SetFromSystemString(path.value.bstrVal);
    else
      return E_FAIL;
  }
  // Test and skip modes get no stream, but the path is still read.
  if (extractMode != kExtractModeExtract)
    return S_OK;
  return PrepareItemTarget(index, out);
}

HRESULT CSfxExtractCallback::PrepareItemTarget(UInt32 index, IByteWriter **out) {
  {
    CItemProp attrib;
    RETURN_IF_NOT_OK(_handler->GetProperty(index, kItemPropAttrib, &attrib.value));
    if (attrib.value.vt == VT_EMPTY)
      _itemAttributes = _defaultAttributes;
    else if (attrib.value.vt == VT_UI4)
      _itemAttributes = attrib.value.ulVal;
    else
      return E_FAIL;
  }
  {
    // Only the boolean field counts; the type tag is not examined.
    CItemProp isDir;
    RETURN_IF_NOT_OK(_handler->GetProperty(index, kItemPropIsDir, &isDir.value));
    _itemIsFolder = isDir.value.boolVal != 0;
  }
  bool isAnti = false;
  {
    CItemProp anti;
    RETURN_IF_NOT_OK(_handler->GetProperty(index, kItemPropIsAnti, &anti.value));
    // An item is anti only if the value is typed VT_BOOL and true.
    isAnti = anti.value.vt == VT_BOOL && anti.value.boolVal != VARIANT_FALSE;
  }
  {
    CItemProp time;
    RETURN_IF_NOT_OK(_handler->GetProperty(index, kItemPropMTime, &time.value));
    if (time.value.vt == VT_EMPTY)
      _itemTime = _defaultTime;
    else if (time.value.vt == VT_FILETIME)
      _itemTime = time.value.filetime;
    else
      return E_FAIL;
  }

  CGrowVector<WString> parts;
  SplitPathParts(_itemPath, parts);
  // The path is refused before any folder is created or file deleted.
  if (!IsConfinedItemPath(_itemPath, parts))
    return E_FAIL;
  const WString relativePath = _itemPath;
  // IsConfinedItemPath refuses an empty list, so at least one part exists to drop. For "a\b\c.txt"
  // this leaves a and b, the folders to create.
  if (!_itemIsFolder)
    parts.Resize(parts.Size() - 1);

  // Every file written must carry a name the builder put in the table;
  // refusing the others here keeps a hostile archive from creating or
  // deleting anything before the check at the item's end would fail it.
  if (!_itemIsFolder && !isAnti) {
    Byte expected[kDigestSize];
    // Only whether a digest entry exists matters here. The check against the value happens when
    // the item ends.
    if (!LookupExpectedDigest(relativePath, expected))
      return E_FAIL;
  }

  // Anti items create no folders.
  if (!parts.IsEmpty() && !isAnti) {
    WString folder = _outputFolder;
    for (const WString &part : parts) {
      folder += part;
      CreateSingleFolder(folder);  // an existing folder is fine
      folder += (WChar)'\\';
    }
  }

  WString fullPath = _outputFolder;
  fullPath += relativePath;

  if (_itemIsFolder) {
    _diskPath = fullPath;
    // An anti folder is removed. Any other folder gets the item's time.
    if (isAnti)
      RemoveSingleFolder(_diskPath);
    else
      SetItemTimes(_diskPath, nullptr, nullptr, &_itemTime);
    return S_OK;
  }

  CFsEntryInfo existing;
  // An existing file is deleted for normal and anti items alike. If the delete fails, the message
  // is set for the driver.
  if (existing.Find(fullPath) && !DeleteFileForced(fullPath)) {
    _message = WTEXT("Can not delete output file");
    return E_FAIL;
  }
  if (isAnti) {
    _diskPath = fullPath;
    return S_OK;
  }

  CRef<CVerifiedOutFile> file(new CVerifiedOutFile);
  if (!file->Open(fullPath.Ptr(), true, relativePath)) {
    _message = WTEXT("Can not open output file");
    return E_FAIL;
  }
  _outFile = file.Get();
  _outStream = file.Get();
  *out = static_cast<IByteWriter *>(file.Get());
  // One reference goes to the caller through out, and another is held by _outStream.
  file->AddRef();
  _diskPath = fullPath;
  return S_OK;
}

HRESULT CSfxExtractCallback::PrepareItem(Int32 extractMode) {
  _extractMode = extractMode == kExtractModeExtract;
  return S_OK;
}

HRESULT CSfxExtractCallback::SetItemResult(Int32 itemResult) {
  if (itemResult != kItemResultOk) {
    // The partial file stays on disk; the driver removes the whole folder.
    _outStream.Release();
    _outFile = nullptr;
    // Unsupported methods set the message, and any other failure sets the corrupt flag. Both
    // return E_FAIL.
    if (itemResult == kItemResultUnsupportedMethod)
      _message = WTEXT("Unsupported Method");
    else
      _corrupt = true;
    return E_FAIL;
  }
  if (_outStream) {
    // The time is set before Close, so it is applied while the file is still open.
    _outFile->File.SetLastWriteTime(&_itemTime);
    // A failed check keeps the stream until the next item or the end.
    RETURN_IF_NOT_OK(_outFile->Close());
  }
  _outStream.Release();
  _outFile = nullptr;
  if (_extractMode)
    SetItemAttributes(_diskPath, _itemAttributes);
  return S_OK;
}
