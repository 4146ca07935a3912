// C7zHandler: the archive handler of the 7z format. It opens the archive
// found in a stream (through the header reader), answers item and archive
// properties, and extracts items through an extract callback, decoding
// each folder once per run of requested items and checking every item's
// CRC-32.
#pragma once

#include "archive/7z/database.h"
#include "common/archive_interfaces.h"
#include "common/component.h"

namespace NArchive {
namespace N7z {

// Raw property type of a UTF-16 text.
constexpr UInt32 kRawTypeUtf16Text = 81;

class C7zHandler : public IArchiveHandler, public IRawPropsSource {
 public:
  COMPONENT_ANSWERS(IArchiveHandler, IRawPropsSource)

  C7zHandler();
  virtual ~C7zHandler() = default;

  HRESULT Open(ISeekableReader *stream, const UInt64 *searchLimit, IOpenCallback *callback) override;
  HRESULT Close() override;
  HRESULT GetItemCount(UInt32 *count) override;
  HRESULT GetProperty(UInt32 index, UInt32 propId, PROPVARIANT *value) override;
  HRESULT Extract(const UInt32 *indices, UInt32 count, Int32 testMode, IExtractCallback *callback) override;
  HRESULT GetArchiveProp(UInt32 propId, PROPVARIANT *value) override;
  HRESULT GetItemPropCount(UInt32 *count) override;
  HRESULT GetItemPropInfo(UInt32 index, WChar **name, UInt32 *propId, UInt16 *varType) override;
  HRESULT GetArchivePropCount(UInt32 *count) override;
  HRESULT GetArchivePropInfo(UInt32 index, WChar **name, UInt32 *propId, UInt16 *varType) override;

  HRESULT GetItemParent(UInt32 index, UInt32 *parent, UInt32 *parentType) override;
  HRESULT GetRawItemProp(UInt32 index, UInt32 propId, const void **data, UInt32 *dataSize,
                         UInt32 *propType) override;
  HRESULT GetRawPropCount(UInt32 *count) override;
  HRESULT GetRawPropDesc(UInt32 index, WChar **name, UInt32 *propId) override;

  // The opened archive, read-only (tools and fuzz targets inspect it).
  const C7zDatabase &Database() const { return _db; }

  // Decoding resources, fixed at construction; tests may lower them.
  UInt32 ThreadCount;
  UInt64 MemoryLimit;

 private:
  HRESULT ExtractInner(const UInt32 *indices, UInt32 count, bool testMode, IExtractCallback *callback);
  bool IsFolderEncrypted(UInt32 folder) const;

  CRef<ISeekableReader> _stream;
  C7zDatabase _db;
};

// The memory budget for decoding: 17/32 of the machine's memory, or 2 GiB
// when the system cannot tell.
UInt64 DefaultDecodeMemoryLimit();

}  // namespace N7z
}  // namespace NArchive
