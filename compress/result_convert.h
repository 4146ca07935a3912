// Conversions between component result codes (HRESULT) and the result codes
// of our decode engines (sdk_codes.h), used wherever an engine meets a
// component: the engine's callbacks into streams, and the adaptors' returns.
#pragma once

#include "platform/types.h"
#include "compress/sdk_codes.h"

namespace NCompress {

// S_OK 0, S_FALSE data, E_OUTOFMEMORY memory, E_NOTIMPL unsupported,
// E_INVALIDARG parameter, E_ABORT progress; anything else gives defaultCode.
int HResultToSdk(HRESULT hr, int defaultCode);

// 0 S_OK; data, CRC and input-end errors S_FALSE; memory E_OUTOFMEMORY;
// unsupported E_NOTIMPL; parameter E_INVALIDARG; progress E_ABORT; a
// negative value is an HRESULT passed through; anything else E_FAIL.
HRESULT SdkToHResult(int code);

}  // namespace NCompress
