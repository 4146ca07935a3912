/*
 * Implements the open relay on Windows. SetTotal and SetCompleted forward to the watcher when one
 * is set. GetProperty describes the file that Init looked up or, once SetInnerArchiveName has run,
 * only the inner name. GetStream opens further files under FolderPrefix and records each one at
 * the same index in FileNames, FileSizes and InUse. Init must run first, because GetProperty and
 * GetStream read FolderPrefix and FileInfo.
 */
#include "extract/open_progress_relay.h"

#include "common/prop_value.h"
#include "common/property_ids.h"
#include "extract/read_file_stream.h"

namespace {

// A further file handed to a handler: reads through to the file and tells
// the relay when the handler lets it go.
class CVolumeStream : public ISeekableReader {
 public:
  COMPONENT_ANSWERS(ISeekableReader)

  CVolumeStream(CReadFileStream *file, COpenProgressRelay *relay, UInt32 index)
      : _file(file), _relay(relay), _index(index) {}
  // The counted _relay reference keeps the relay alive until this call, so StreamClosed always
  // reaches a live object. The index is the slot GetStream added for this file.
  virtual ~CVolumeStream() { _relay->StreamClosed(_index); }

  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override { return _file->Read(data, size, processed); }
  HRESULT Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) override {
    return _file->Seek(offset, origin, newPosition);
  }

 private:
  // Both references are counted, so the file stays open as long as the handler holds the stream.
  CRef<CReadFileStream> _file;
  CRef<COpenProgressRelay> _relay;
  UInt32 _index;
};

void SetFileTimeValue(PROPVARIANT *value, const FILETIME &time) {
  value->vt = VT_FILETIME;
  value->filetime = time;
}

}  // namespace

HRESULT COpenProgressRelay::QueryInterface(REFIID iid, void **out) {
  *out = nullptr;
  // IOpenCallback is never answered here, and the base identifier yields the IVolumeCallback
  // pointer.
  if (IsSameId(iid, kBaseInterfaceId) || IsSameId(iid, IID_IVolumeCallback))
    *out = static_cast<IVolumeCallback *>(this);
  else if (IsSameId(iid, IID_ISubArchiveNameSink))
    *out = static_cast<ISubArchiveNameSink *>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

void COpenProgressRelay::Init(const WString &folderPrefix, const WString &fileName) {
  FolderPrefix = folderPrefix;
  WString path = folderPrefix;
  path += fileName;
  // The size, times and attributes that GetProperty reports all come from this lookup.
  if (!FileInfo.Find(path))
    throw COpenLayerError{E_FAIL};
}

HRESULT COpenProgressRelay::SetTotal(const UInt64 *files, const UInt64 *bytes) {
  try {
    // Exceptions must not cross the interface, so any throw from the watcher is reported as
    // E_OUTOFMEMORY.
    return Watcher ? Watcher->SetOpenTotal(files, bytes) : S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT COpenProgressRelay::SetCompleted(const UInt64 *files, const UInt64 *bytes) {
  try {
    return Watcher ? Watcher->SetOpenCompleted(files, bytes) : S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT COpenProgressRelay::GetProperty(UInt32 propId, PROPVARIANT *value) {
  try {
    // Clearing first means every property id not handled below comes back VT_EMPTY with S_OK.
    ClearPropValue(value);
    // In sub-archive mode every property other than the name is answered as empty.
    if (SubArchiveMode) {
      if (propId == kItemPropName) {
        value->bstrVal = SysAllocStringLen(SubArchiveName.Ptr(), SubArchiveName.Len());
        if (!value->bstrVal)
          return E_OUTOFMEMORY;
        value->vt = VT_BSTR;
      }
      return S_OK;
    }
    switch (propId) {
      case kItemPropName:
        // The name comes from the lookup in Init, not from the fileName string passed to it.
        value->bstrVal = SysAllocStringLen(FileInfo.name.Ptr(), FileInfo.name.Len());
        if (!value->bstrVal)
          return E_OUTOFMEMORY;
        value->vt = VT_BSTR;
        break;
      case kItemPropIsDir:
        value->vt = VT_BOOL;
        value->boolVal = FileInfo.IsFolder() ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case kItemPropSize:
        value->vt = VT_UI8;
        VariantUInt64(*value) = FileInfo.size;
        break;
      case kItemPropAttrib:
        value->vt = VT_UI4;
        value->ulVal = FileInfo.attributes;
        break;
      case kItemPropCTime:
        SetFileTimeValue(value, FileInfo.creationTime);
        break;
      case kItemPropATime:
        SetFileTimeValue(value, FileInfo.accessTime);
        break;
      case kItemPropMTime:
        SetFileTimeValue(value, FileInfo.writeTime);
        break;
      default:
        break;
    }
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT COpenProgressRelay::GetStream(const WChar *name, ISeekableReader **stream) {
  try {
    *stream = nullptr;
    // S_FALSE means no file was handed out but no error occurred. It covers sub-archive mode, a
    // path that cannot be made full, a missing entry and a folder.
    if (SubArchiveMode)
      return S_FALSE;
    // Checking for Cancel before each open lets a confirmed stop end a handler's search for
    // volumes.
    if (Watcher)
      RETURN_IF_NOT_OK(Watcher->CheckOpenStop());
    WString relative = FolderPrefix;
    relative += name;
    WString fullPath;
    if (!MakeFullPath(relative, fullPath))
      return S_FALSE;
    CFsEntryInfo info;
    if (!info.Find(fullPath) || info.IsFolder())
      return S_FALSE;
    CRef<CReadFileStream> file(new CReadFileStream);
    if (!file->File.OpenForReading(fullPath.Ptr())) {
      const DWORD error = GetLastError();
      // Mapping an error of zero to E_FAIL means a failed open never produces a success code.
      return error == 0 ? E_FAIL : HResultFromSystemError(error);
    }
    // The index returned by this Add is used for all three vectors, which stay parallel.
    const UInt32 index = FileNames.Add(WString(name));
    FileSizes.Add(info.size);
    InUse.Add(true);
    CVolumeStream *volume = new CVolumeStream(file, this, index);
    // This reference belongs to the caller, who releases it when done. The stream in turn holds
    // both the file and the relay.
    volume->AddRef();
    *stream = volume;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT COpenProgressRelay::SetInnerArchiveName(const WChar *name) {
  // After this call GetProperty answers only the name, and GetStream returns S_FALSE for every
  // file.
  SubArchiveMode = true;
  SubArchiveName = name;
  return S_OK;
}
