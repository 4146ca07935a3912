// Small in-memory component streams for coder tests: a reader that can fail,
// a writer that can fail, and a progress sink that can stop the coder.
#pragma once

#include <algorithm>
#include <cstring>

#include "common/coder_interfaces.h"
#include "tests/compress/lzma_test_streams.h"

namespace NCompressTest {

// Objects live on the stack; reference counting is not exercised here.
template <class T>
struct CStackObject : T {
  const GUID *Iid;
  explicit CStackObject(const GUID &iid) : Iid(&iid) {}
  HRESULT QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (IsSameId(iid, *Iid) || IsSameId(iid, kBaseInterfaceId)) {
      *out = static_cast<T *>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
};

struct CMemReader : CStackObject<IByteReader> {
  CBytes Data;
  size_t Pos = 0;
  size_t MaxRead = SIZE_MAX;       // bytes per Read at most
  size_t FailAt = SIZE_MAX;        // a Read that reaches this offset fails
  HRESULT FailWith = E_FAIL;
  explicit CMemReader(CBytes data) : CStackObject(IID_IByteReader), Data(std::move(data)) {}
  HRESULT Read(void *data, uint32_t size, uint32_t *processed) override {
    if (processed != nullptr) *processed = 0;
    if (Pos >= FailAt) return FailWith;
    size_t n = std::min({size_t(size), MaxRead, Data.size() - Pos});
    if (n != 0) std::memcpy(data, Data.data() + Pos, n);
    Pos += n;
    if (processed != nullptr) *processed = static_cast<uint32_t>(n);
    return S_OK;
  }
};

struct CMemWriter : CStackObject<IByteWriter> {
  CMemWriter() : CStackObject(IID_IByteWriter) {}
  CBytes Data;
  size_t FailAfter = SIZE_MAX;  // writes fail once this many bytes are in
  HRESULT Write(const void *data, uint32_t size, uint32_t *processed) override {
    if (processed != nullptr) *processed = 0;
    if (Data.size() >= FailAfter) return E_FAIL;
    const auto *p = static_cast<const uint8_t *>(data);
    Data.insert(Data.end(), p, p + size);
    if (processed != nullptr) *processed = size;
    return S_OK;
  }
};

struct CStopProgress : CStackObject<IRatioProgress> {
  CStopProgress() : CStackObject(IID_IRatioProgress) {}
  uint64_t StopAtOut = UINT64_MAX;
  uint64_t Calls = 0;
  HRESULT ReportSizes(const uint64_t *, const uint64_t *outSize) override {
    Calls++;
    return outSize != nullptr && *outSize >= StopAtOut ? E_ABORT : S_OK;
  }
};

}  // namespace NCompressTest
