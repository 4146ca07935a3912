// An ISeekableReader over bytes in memory, for tests and fuzz targets.
// Reads may be cut to a step size to exercise short reads, and can be made
// to fail from a given position on.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/stream_interfaces.h"

class CMemoryStream : public ISeekableReader {
 public:
  explicit CMemoryStream(std::vector<Byte> data) : _data(std::move(data)) {}
  virtual ~CMemoryStream() = default;
  COMPONENT_ANSWERS(ISeekableReader, IByteReader)

  // Every read returns at most this many bytes.
  UInt32 MaxRead = 0xFFFFFFFF;
  // Reads that start at or after this position fail with ReadError.
  UInt64 FailFrom = ~(UInt64)0;
  HRESULT ReadError = E_FAIL;

  HRESULT Read(void *out, UInt32 size, UInt32 *processed) override {
    if (processed)
      *processed = 0;
    if (size == 0)
      return S_OK;
    if (_pos >= FailFrom)
      return ReadError;
    const UInt64 left = _pos < _data.size() ? _data.size() - _pos : 0;
    const UInt32 n = (UInt32)std::min<UInt64>({size, MaxRead, left});
    if (n != 0)
      std::memcpy(out, _data.data() + _pos, n);
    _pos += n;
    if (processed)
      *processed = n;
    return S_OK;
  }

  HRESULT Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) override {
    Int64 base;
    switch (origin) {
      case 0: base = 0; break;
      case 1: base = (Int64)_pos; break;
      case 2: base = (Int64)_data.size(); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    if (offset < 0 && -offset > base)
      return HResultFromSystemError(131);  // ERROR_NEGATIVE_SEEK
    _pos = (UInt64)(base + offset);
    if (newPosition)
      *newPosition = _pos;
    return S_OK;
  }

 private:
  std::vector<Byte> _data;
  UInt64 _pos = 0;
};
