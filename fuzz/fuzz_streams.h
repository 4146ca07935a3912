// In-memory reader and counting writer for the coder fuzz targets.
#pragma once

#include <algorithm>
#include <cstring>

#include "common/coder_interfaces.h"

namespace NFuzz {

struct CMemReader : IByteReader {
  const uint8_t *Data;
  size_t Size;
  size_t Pos = 0;
  size_t MaxRead;
  CMemReader(const uint8_t *data, size_t size, size_t maxRead)
      : Data(data), Size(size), MaxRead(maxRead == 0 ? 1 : maxRead) {}
  HRESULT QueryInterface(REFIID, void **out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Read(void *data, uint32_t size, uint32_t *processed) override {
    const size_t n = std::min({size_t(size), MaxRead, Size - Pos});
    if (n != 0) std::memcpy(data, Data + Pos, n);
    Pos += n;
    if (processed != nullptr) *processed = uint32_t(n);
    return S_OK;
  }
};

// Counts bytes and stops the decoder past a bound, so garbage that claims a
// huge output cannot make a run slow.
struct CBoundedWriter : IByteWriter {
  uint64_t Total = 0;
  uint64_t Bound = 64 << 20;
  HRESULT QueryInterface(REFIID, void **out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Write(const void *, uint32_t size, uint32_t *processed) override {
    Total += size;
    if (processed != nullptr) *processed = size;
    return Total > Bound ? E_ABORT : S_OK;
  }
};

}  // namespace NFuzz
