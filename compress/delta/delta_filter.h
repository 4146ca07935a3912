// CDeltaFilter: the delta filter (7z method Delta) as an in-place buffer
// filter. Its one property byte holds the distance minus 1. The registry
// makes decoders only; encoding is there for our tests and archive writer.
#pragma once

#include "common/coder_interfaces.h"
#include "compress/delta/delta_convert.h"

class CDeltaFilter : public IBufferFilter, public IDecoderPropsSink {
 public:
  explicit CDeltaFilter(bool encode = false) : _encode(encode) {}
  virtual ~CDeltaFilter() = default;
  COMPONENT_ANSWERS(IBufferFilter, IDecoderPropsSink)

  HRESULT Init() override;
  UInt32 Filter(Byte *data, UInt32 size) override;
  HRESULT SetDecoderProps(const Byte *data, UInt32 size) override;

 private:
  UInt32 _delta = 1;                   // distance, 1..256
  Byte _state[kDeltaHistorySize] = {};  // the last 256 original bytes
  bool _encode;
};
