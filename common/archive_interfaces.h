// Group 06: archive handlers and their callbacks, plus the callback
// interfaces that are passed as typed pointers and never asked for by
// identifier. Operations are listed in slot order.
#pragma once

#include "common/coder_interfaces.h"
#include "platform/variant.h"

// Passed directly; no identifier.
struct ITotalProgress : public IUnknown {
  virtual HRESULT SetTotal(UInt64 total) = 0;
  // completed optional.
  virtual HRESULT SetCompleted(const UInt64 *completed) = 0;
};

// Extract modes and item results exchanged by the handler and its callback.
enum : Int32 {
  kExtractModeExtract = 0,
  kExtractModeTest = 1,
  kExtractModeSkip = 2,
};
enum : Int32 {
  kItemResultOk = 0,
  kItemResultUnsupportedMethod = 1,
  kItemResultDataError = 2,
  kItemResultCrcError = 3,
  kItemResultDataAfterEnd = 6,
};

// Passed directly; no identifier. extractMode 0 asks for extraction; any
// other value means the item is tested or skipped and GetStream returns a
// null stream.
struct IExtractCallback : public ITotalProgress {
  virtual HRESULT GetStream(UInt32 index, IByteWriter **out, Int32 extractMode) = 0;
  virtual HRESULT PrepareItem(Int32 extractMode) = 0;
  virtual HRESULT SetItemResult(Int32 itemResult) = 0;
};

// Passed directly; no identifier.
struct IOpenCallback : public IUnknown {
  virtual HRESULT SetTotal(const UInt64 *files, const UInt64 *bytes) = 0;
  virtual HRESULT SetCompleted(const UInt64 *files, const UInt64 *bytes) = 0;
};

DECLARE_INTERFACE_ID(IExtractResultReport, 0x06, 0x21)
struct IExtractResultReport : public ITotalProgress {
  virtual HRESULT ReportItemResult(UInt32 indexType, UInt32 index, Int32 itemResult) = 0;
};

DECLARE_INTERFACE_ID(IVolumeCallback, 0x06, 0x30)
struct IVolumeCallback : public IUnknown {
  virtual HRESULT GetProperty(UInt32 propId, PROPVARIANT *value) = 0;
  // S_FALSE when there is no such file.
  virtual HRESULT GetStream(const WChar *name, ISeekableReader **stream) = 0;
};

DECLARE_INTERFACE_ID(IItemStreamSource, 0x06, 0x40)
struct IItemStreamSource : public IUnknown {
  virtual HRESULT GetStream(UInt32 index, IByteReader **stream) = 0;
};

DECLARE_INTERFACE_ID(ISubArchiveNameSink, 0x06, 0x50)
struct ISubArchiveNameSink : public IUnknown {
  virtual HRESULT SetInnerArchiveName(const WChar *name) = 0;
};

DECLARE_INTERFACE_ID(IArchiveHandler, 0x06, 0x60)
struct IArchiveHandler : public IUnknown {
  virtual HRESULT Open(ISeekableReader *stream, const UInt64 *searchLimit, IOpenCallback *callback) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT GetItemCount(UInt32 *count) = 0;
  virtual HRESULT GetProperty(UInt32 index, UInt32 propId, PROPVARIANT *value) = 0;
  // count 0xFFFFFFFF with null indices means all items.
  virtual HRESULT Extract(const UInt32 *indices, UInt32 count, Int32 testMode, IExtractCallback *callback) = 0;
  virtual HRESULT GetArchiveProp(UInt32 propId, PROPVARIANT *value) = 0;
  virtual HRESULT GetItemPropCount(UInt32 *count) = 0;
  virtual HRESULT GetItemPropInfo(UInt32 index, WChar **name, UInt32 *propId, UInt16 *varType) = 0;
  virtual HRESULT GetArchivePropCount(UInt32 *count) = 0;
  virtual HRESULT GetArchivePropInfo(UInt32 index, WChar **name, UInt32 *propId, UInt16 *varType) = 0;
};

DECLARE_INTERFACE_ID(ISequentialOpen, 0x06, 0x61)
struct ISequentialOpen : public IUnknown {
  virtual HRESULT OpenSequential(IByteReader *stream) = 0;
};

DECLARE_INTERFACE_ID(IRawPropsSource, 0x06, 0x70)
struct IRawPropsSource : public IUnknown {
  virtual HRESULT GetItemParent(UInt32 index, UInt32 *parent, UInt32 *parentType) = 0;
  virtual HRESULT GetRawItemProp(UInt32 index, UInt32 propId, const void **data, UInt32 *dataSize,
                                 UInt32 *propType) = 0;
  virtual HRESULT GetRawPropCount(UInt32 *count) = 0;
  virtual HRESULT GetRawPropDesc(UInt32 index, WChar **name, UInt32 *propId) = 0;
};

// Asked for after an archive is opened and held until it is closed; none of
// its operations is ever called.
DECLARE_INTERFACE_ID(IArchiveAux, 0x06, 0x71)
struct IArchiveAux : public IUnknown {};
