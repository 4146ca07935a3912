/*
 * Filters each buffer in place with the delta codec, its direction fixed at construction; Init
 * zeroes the history.
 */
#include "compress/delta/delta_filter.h"

#include <cstring>

HRESULT CDeltaFilter::Init() {
  std::memset(_state, 0, sizeof(_state));
  return S_OK;
}

UInt32 CDeltaFilter::Filter(Byte *data, UInt32 size) {
  if (_encode)
    DeltaEncode(_state, _delta, data, size);
  else
    DeltaDecode(_state, _delta, data, size);
  return size;
}

HRESULT CDeltaFilter::SetDecoderProps(const Byte *data, UInt32 size) {
  if (size != 1)
    return E_INVALIDARG;
  // Byte 0 means distance 1, and byte 255 means distance 256.
  _delta = (UInt32)data[0] + 1;
  return S_OK;
}
