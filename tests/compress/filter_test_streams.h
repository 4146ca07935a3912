// Stream doubles for the coder tests: a reader over a byte vector that hands
// out limited pieces and records what it was asked for, a writer that
// collects (and can refuse or cut), and a progress recorder.
#pragma once

#include <vector>

#include "common/coder_interfaces.h"

namespace filtertest {

using Bytes = std::vector<Byte>;

class CChunkReader : public IByteReader {
 public:
  CChunkReader(Bytes data, UInt32 chunk = 0xFFFFFFFF, HRESULT endResult = S_OK)
      : data(std::move(data)), chunk(chunk), endResult(endResult) {}
  virtual ~CChunkReader() = default;
  COMPONENT_ANSWERS(IByteReader)

  HRESULT Read(void *out, UInt32 size, UInt32 *processed) override {
    if (processed)
      *processed = 0;
    asked.push_back(size);
    if (size == 0)
      return S_OK;
    UInt64 n = data.size() - at;
    if (n > size)
      n = size;
    if (n > chunk)
      n = chunk;
    for (UInt64 i = 0; i < n; ++i)
      static_cast<Byte *>(out)[i] = data[at + i];
    at += n;
    if (processed)
      *processed = (UInt32)n;
    return at == data.size() ? endResult : S_OK;
  }

  Bytes data;
  UInt32 chunk;
  HRESULT endResult;  // returned with the last bytes and at the end
  size_t at = 0;
  std::vector<UInt32> asked;
};

class CCollectWriter : public IByteWriter {
 public:
  explicit CCollectWriter(UInt32 maxAccept = 0xFFFFFFFF, UInt64 cutAt = ~(UInt64)0, HRESULT cutResult = S_OK)
      : maxAccept(maxAccept), cutAt(cutAt), cutResult(cutResult) {}
  virtual ~CCollectWriter() = default;
  COMPONENT_ANSWERS(IByteWriter)

  HRESULT Write(const void *in, UInt32 size, UInt32 *processed) override {
    if (processed)
      *processed = 0;
    ++writes;
    UInt64 n = size < maxAccept ? size : maxAccept;
    if (data.size() + n > cutAt)
      n = cutAt - data.size();
    const Byte *p = static_cast<const Byte *>(in);
    data.insert(data.end(), p, p + n);
    if (processed)
      *processed = (UInt32)n;
    return n == 0 && size != 0 ? cutResult : S_OK;
  }

  UInt32 maxAccept;
  UInt64 cutAt;
  HRESULT cutResult;  // returned by a write that takes nothing
  Bytes data;
  UInt32 writes = 0;
};

class CProgressRecorder : public IRatioProgress {
 public:
  virtual ~CProgressRecorder() = default;
  COMPONENT_ANSWERS(IRatioProgress)

  HRESULT ReportSizes(const UInt64 *inSize, const UInt64 *outSize) override {
    ins.push_back(inSize ? *inSize : ~(UInt64)0);
    outs.push_back(outSize ? *outSize : ~(UInt64)0);
    return result;
  }

  std::vector<UInt64> ins, outs;
  HRESULT result = S_OK;
};

}  // namespace filtertest
