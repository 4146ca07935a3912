/*
 * Filter runs the chosen converter in place, advancing the position by bytes finished.
 */
#include "compress/branch/branch_filter.h"

HRESULT CBranchFilter::Init() {
  _ip = 0;
  return S_OK;
}

UInt32 CBranchFilter::Filter(Byte *data, UInt32 size) {
  const UInt32 done = _convert(data, size, _ip, _encode != 0);
  _ip += done;
  return done;
}
