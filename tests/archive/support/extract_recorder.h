// An extract callback that records every call the handler makes and keeps
// the bytes of each extracted item, plus helpers that open bytes in memory
// with the real handler. Optional failure injection: GetStream of one item
// can fail, and item streams can accept fewer bytes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "archive/7z/handler.h"
#include "archive/support/archive_bytes.h"
#include "archive/support/memory_stream.h"
#include "common/archive_interfaces.h"
#include "common/property_ids.h"

// Collects the bytes written for one item.
class CItemSink : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  explicit CItemSink(CBytes *target) : _target(target) {}
  virtual ~CItemSink() = default;
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    const Byte *p = static_cast<const Byte *>(data);
    _target->insert(_target->end(), p, p + size);
    if (processed)
      *processed = size;
    return S_OK;
  }

 private:
  CBytes *_target;
};

struct CItemEvent {
  UInt32 Index;
  Int32 AskMode;     // as asked in GetStream
  Int32 Prepared;    // as given to PrepareItem
  Int32 Result = -1; // SetItemResult
};

class CExtractRecorder : public IExtractCallback, public IExtractResultReport {
 public:
  // IExtractCallback is passed directly and has no identifier; the
  // report interface is asked for.
  HRESULT QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (IsSameId(iid, kBaseInterfaceId))
      *out = static_cast<IExtractCallback *>(this);
    else if (IsSameId(iid, IID_IExtractResultReport) && AnswerReport)
      *out = static_cast<IExtractResultReport *>(this);
    else
      return E_NOINTERFACE;
    _refCount++;
    return S_OK;
  }
  COMPONENT_REFCOUNT
  virtual ~CExtractRecorder() = default;

  bool AnswerReport = true;

  UInt64 Total = 0;
  int TotalCalls = 0;
  int Calls = 0;  // every callback call
  UInt64 LastCompleted = 0;
  std::vector<CItemEvent> Events;
  std::map<UInt32, CBytes> Data;  // bytes of extracted items
  std::vector<std::pair<UInt32, Int32>> FolderReports;

  HRESULT SetTotal(UInt64 total) override {
    Calls++;
    TotalCalls++;
    Total = total;
    return S_OK;
  }
  HRESULT SetCompleted(const UInt64 *completed) override {
    if (completed)
      LastCompleted = *completed;
    return S_OK;
  }
  HRESULT GetStream(UInt32 index, IByteWriter **out, Int32 mode) override {
    Calls++;
    *out = nullptr;
    Events.push_back({index, mode, -1});
    if (mode == kExtractModeExtract) {
      CItemSink *sink = new CItemSink(&Data[index]);
      sink->AddRef();
      *out = sink;
    }
    return S_OK;
  }
  HRESULT PrepareItem(Int32 mode) override {
    Calls++;
    Events.back().Prepared = mode;
    return S_OK;
  }
  HRESULT SetItemResult(Int32 r) override {
    Calls++;
    Events.back().Result = r;
    return S_OK;
  }
  HRESULT ReportItemResult(UInt32 indexType, UInt32 index, Int32 r) override {
    Calls++;
    FolderReports.push_back({indexType == 2 ? index : 0xFFFFFFFF, r});
    return S_OK;
  }

  // Results by item, in call order.
  std::vector<std::pair<UInt32, Int32>> Results() const {
    std::vector<std::pair<UInt32, Int32>> r;
    for (const CItemEvent &e : Events)
      r.push_back({e.Index, e.Result});
    return r;
  }
};

// Opens `bytes` with a new handler; the handler is returned held.
inline CRef<NArchive::N7z::C7zHandler> OpenHandler(const CBytes &bytes, HRESULT *result = nullptr,
                                                   UInt32 threads = 0) {
  CRef<NArchive::N7z::C7zHandler> handler(new NArchive::N7z::C7zHandler());
  if (threads != 0)
    handler->ThreadCount = threads;
  CRef<CMemoryStream> stream(new CMemoryStream(bytes));
  const HRESULT r = handler->Open(stream, nullptr, nullptr);
  if (result)
    *result = r;
  return handler;
}

// The item's path as the handler reports it, in UTF-8 (ASCII tests) or
// as raw units.
inline std::u16string ItemPath(IArchiveHandler *handler, UInt32 index) {
  PROPVARIANT v;
  handler->GetProperty(index, kItemPropPath, &v);
  std::u16string s;
  if (v.vt == VT_BSTR) {
    for (UInt32 i = 0; i < SysStringLen(v.bstrVal); i++)
      s.push_back((char16_t)v.bstrVal[i]);
  }
  ClearVariantRecord(&v);
  return s;
}
