// CBcjFilter: the x86 branch converter (7z method BCJ) as an in-place
// buffer filter. The filter coder hands it the stream piece by piece; the
// position and the converter's carried state make the pieces add up to the
// one-shot result.
#pragma once

#include "common/coder_interfaces.h"

class CBcjFilter : public IBufferFilter {
 public:
  explicit CBcjFilter(bool encode) : _encode(encode ? 1 : 0) {}
  virtual ~CBcjFilter() = default;
  COMPONENT_ANSWERS(IBufferFilter)

  HRESULT Init() override;
  UInt32 Filter(Byte *data, UInt32 size) override;

 private:
  UInt32 _ip = 0;     // stream position of the next byte
  UInt32 _state = 0;  // the converter's memory of recent E8/E9 opcodes
  UInt32 _encode;     // 0 decoding, 1 encoding
};
