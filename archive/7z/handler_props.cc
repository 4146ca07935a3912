// The handler's answers about items and about the archive: item
// properties as variant records, the raw stored name, and the archive's
// error and warning flags.
#include "archive/7z/exceptions.h"
#include "archive/7z/byte_reader.h"
#include "archive/7z/format.h"
#include "archive/7z/handler.h"
#include "common/property_ids.h"

namespace NArchive {
namespace N7z {

namespace {

// Names this long (in UTF-16 units, terminator included) are not reported
// as paths: no file system of the target takes them.
constexpr UInt64 kMaxPathUnits = 0x4000;

void SetBool(PROPVARIANT *value, bool b) {
  value->vt = VT_BOOL;
  value->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}
void SetUInt32(PROPVARIANT *value, UInt32 v) {
  value->vt = VT_UI4;
  value->ulVal = v;
}
void SetUInt64(PROPVARIANT *value, UInt64 v) {
  value->vt = VT_UI8;
  VariantUInt64(*value) = v;
}
void SetFileTime(PROPVARIANT *value, UInt64 t) {
  value->vt = VT_FILETIME;
  // The 64-bit time is split into the FILETIME low and high 32-bit halves.
  value->filetime.dwLowDateTime = (UInt32)t;
  value->filetime.dwHighDateTime = (UInt32)(t >> 32);
}
void SetDefinedTime(PROPVARIANT *value, const CDefinedU64Vector &times, UInt32 index) {
  UInt64 t;
  // An item without this kind of time keeps the empty value.
  if (times.Get(index, t))
    SetFileTime(value, t);
}

}  // namespace

// Walks the coders of the stored record and answers true as soon as a method id equals the AES id,
// so encryption shows without any decode.
bool C7zHandler::IsFolderEncrypted(UInt32 folder) const {
  const UInt64 from = _db.FolderRecordOffsets[folder];
  const UInt64 to = _db.FolderRecordOffsets[folder + 1];
  C7zByteReader in(_db.CoderRecords.Data() + from, to - from);
  try {
    const UInt32 numCoders = in.ReadCount();
    for (UInt32 c = 0; c < numCoders; c++) {
      const Byte flags = in.ReadByte();
      const unsigned idSize = flags & kCoderIdSizeMask;
      // An id longer than 8 bytes cannot be compared with the 64-bit id, so the folder counts as
      // not encrypted.
      if (idSize > kMaxMethodIdSize)
        return false;
      UInt64 id = 0;
      for (unsigned b = 0; b < idSize; b++)
        id = (id << 8) | in.ReadByte();
      if (id == kMethodIdAes)
        return true;
      if (flags & kCoderHasStreamCounts) {
        // Stream counts are read only to move past them.
        in.ReadNumber();
        in.ReadNumber();
      }
      if (flags & kCoderHasProperties)
        in.Skip(in.ReadNumber());
    }
  } catch (const CInArchiveException &) {
    // The record passed the reader's checks; a short one is simply not
    // encrypted as far as can be seen.
  }
  return false;
}

HRESULT C7zHandler::GetProperty(UInt32 index, UInt32 propId, PROPVARIANT *value) {
  // The value starts empty, so a property that is absent returns S_OK with VT_EMPTY.
  value->vt = VT_EMPTY;
  if (index >= _db.NumItems())
    return E_INVALIDARG;
  const C7zFileItem &item = _db.Items[index];
  switch (propId) {
    case kItemPropPath: {
      const Byte *data;
      UInt64 numUnits;
      // Stored names are little-endian UTF-16, and numUnits includes the terminator, so a zero
      // count is refused and the length leaves the terminator out. Example: "ab" stored as 3 units
      // yields a 2-character string.
      if (!_db.GetName(index, data, numUnits) || numUnits >= kMaxPathUnits || numUnits == 0)
        break;
      const UInt32 length = (UInt32)numUnits - 1;
      BSTR text = SysAllocStringLen(nullptr, length);
      if (!text) {
        value->vt = VT_ERROR;
        value->scode = E_OUTOFMEMORY;
        return E_OUTOFMEMORY;
      }
      for (UInt32 i = 0; i < length; i++) {
        WChar c = (WChar)(data[2 * i] | (data[2 * i + 1] << 8));
        // Forward slashes are reported as backslashes.
        text[i] = c == '/' ? (WChar)'\\' : c;
      }
      value->vt = VT_BSTR;
      value->bstrVal = text;
      break;
    }
    case kItemPropIsDir: SetBool(value, item.IsDir); break;
    case kItemPropSize: SetUInt64(value, item.Size); break;
    case kItemPropPackSize: {
      const UInt32 folder = _db.ItemFolder[index];
      // Only the folder's first item reports the folder's packed size, and later items of the
      // folder stay empty. Items outside any folder report 0.
      if (folder == kNoFolder)
        SetUInt64(value, 0);
      else if (_db.FolderStartItem[folder] == index)
        SetUInt64(value, _db.GetFolderPackSize(folder));
      break;
    }
    case kItemPropAttrib: {
      UInt32 attrib;
      if (_db.Attrib.Get(index, attrib))
        SetUInt32(value, attrib);
      break;
    }
    case kItemPropCTime: SetDefinedTime(value, _db.CTime, index); break;
    case kItemPropATime: SetDefinedTime(value, _db.ATime, index); break;
    case kItemPropMTime: SetDefinedTime(value, _db.MTime, index); break;
    case kItemPropEncrypted: {
      const UInt32 folder = _db.ItemFolder[index];
      // Items without a folder are never reported as encrypted.
      SetBool(value, folder != kNoFolder && IsFolderEncrypted(folder));
      break;
    }
    case kItemPropCrc:
      if (item.CrcDefined)
        SetUInt32(value, item.Crc);
      break;
    case kItemPropIsAnti: SetBool(value, _db.IsItemAnti(index)); break;
    case kItemPropStartPos: {
      UInt64 pos;
      if (_db.StartPos.Get(index, pos))
        SetUInt64(value, pos);
      break;
    }
    default: break;
  }
  return S_OK;
}

// The error flags are always set, even when they are 0. The warning and defect properties stay
// empty when there is nothing to report.
HRESULT C7zHandler::GetArchiveProp(UInt32 propId, PROPVARIANT *value) {
  value->vt = VT_EMPTY;
  switch (propId) {
    case kArcPropErrorFlags: {
      UInt32 flags = 0;
      if (!_db.IsArchive)
        flags |= kErrorFlagNotArchive;
      if (_db.HeaderError)
        flags |= kErrorFlagHeaderError;
      if (_db.UnexpectedEnd)
        flags |= kErrorFlagUnexpectedEnd;
      if (_db.UnsupportedFeatureError)
        flags |= kErrorFlagUnsupportedFeature;
      SetUInt32(value, flags);
      break;
    }
    case kArcPropWarningFlags:
      if (_db.UnsupportedFeatureWarning)
        SetUInt32(value, kErrorFlagUnsupportedFeature);
      break;
    case kArcPropHasDefects:
      // Only the three error conditions count as defects; the unsupported-feature warning does
      // not.
      if (_db.HeaderError || _db.UnexpectedEnd || _db.UnsupportedFeatureError)
        SetBool(value, true);
      break;
    default: break;
  }
  return S_OK;
}

// No item has a parent, so the items form one flat list.
HRESULT C7zHandler::GetItemParent(UInt32, UInt32 *parent, UInt32 *parentType) {
  *parent = 0xFFFFFFFF;
  *parentType = 0;
  return S_OK;
}

HRESULT C7zHandler::GetRawItemProp(UInt32 index, UInt32 propId, const void **data, UInt32 *dataSize,
                                   UInt32 *propType) {
  *data = nullptr;
  *dataSize = 0;
  *propType = 0;
  if (propId != kItemPropPath)
    return S_OK;
  const Byte *name;
  UInt64 numUnits;
  // The raw name points into the database's own bytes, terminator included. Its byte count must
  // stay below 2^31 to fit the UInt32 size.
  if (index < _db.NumItems() && _db.GetName(index, name, numUnits) && numUnits * 2 < 0x80000000) {
    *data = name;
    *dataSize = (UInt32)(numUnits * 2);
    *propType = kRawTypeUtf16Text;
  }
  return S_OK;
}

HRESULT C7zHandler::GetRawPropCount(UInt32 *count) {
  *count = 0;
  return S_OK;
}

HRESULT C7zHandler::GetRawPropDesc(UInt32, WChar **name, UInt32 *propId) {
  *name = nullptr;
  *propId = 62;
  return S_OK;
}

}  // namespace N7z
}  // namespace NArchive
