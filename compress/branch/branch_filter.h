// CBranchFilter: one of the stateless branch converters (PowerPC, IA-64,
// ARM, ARM-Thumb, SPARC), fixed when the object is made, as an in-place
// buffer filter.
#pragma once

#include "common/coder_interfaces.h"

using BranchConvertFn = UInt32 (*)(Byte *data, UInt32 size, UInt32 ip, bool encoding);

class CBranchFilter : public IBufferFilter {
 public:
  CBranchFilter(BranchConvertFn convert, bool encode) : _encode(encode ? 1 : 0), _convert(convert) {}
  virtual ~CBranchFilter() = default;
  COMPONENT_ANSWERS(IBufferFilter)

  HRESULT Init() override;
  UInt32 Filter(Byte *data, UInt32 size) override;

 private:
  UInt32 _ip = 0;  // stream position of the next byte
  UInt32 _encode;  // 0 decoding, 1 encoding
  BranchConvertFn _convert;
};
