/*
 * Init resets position and opcode state; Filter converts in place, advancing position by finished
 * bytes.
 */
#include "compress/branch/bcj_filter.h"

#include "compress/branch/branch_convert.h"

HRESULT CBcjFilter::Init() {
  _ip = 0;
  _state = 0;
  return S_OK;
}

UInt32 CBcjFilter::Filter(Byte *data, UInt32 size) {
  const UInt32 done = X86Convert(data, size, _ip, &_state, _encode != 0);
  _ip += done;
  return done;
}
