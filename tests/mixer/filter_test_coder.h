// A plain coder around an in-place buffer filter for the real-graph tests:
// reads a block, converts what the filter can, writes it, keeps the rest
// (an instruction cut by the block end) for the next block.
#pragma once

#include <vector>

#include "common/coder_interfaces.h"

class CFilterTestCoder : public IStreamCoder, public IBufSizeSink {
 public:
  explicit CFilterTestCoder(IBufferFilter *filter) : _filter(filter) {}
  COMPONENT_ANSWERS(IStreamCoder, IBufSizeSink)
  HRESULT Code(IByteReader *in, IByteWriter *out, const UInt64 *inSize, const UInt64 *outSize,
               IRatioProgress *progress) override;
  HRESULT SetInputBufferSize(UInt32, UInt32 size) override {
    _bufferSize = size;
    return S_OK;
  }
  HRESULT SetOutputBufferSize(UInt32, UInt32 size) override { return S_OK; }

  CRef<IBufferFilter> _filter;
  UInt32 _bufferSize = 1 << 16;
};
