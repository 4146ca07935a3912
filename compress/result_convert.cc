/*
 * Maps HRESULTs and engine codes onto each other with switch tables; a code without a counterpart
 * falls to a default.
 */
#include "compress/result_convert.h"

namespace NCompress {

int HResultToSdk(HRESULT hr, int defaultCode) {
  switch (hr) {
    case S_OK: return kSdkOk;
    case S_FALSE: return kSdkErrorData;
    case E_OUTOFMEMORY: return kSdkErrorMem;
    case E_NOTIMPL: return kSdkErrorUnsupported;
    case E_INVALIDARG: return kSdkErrorParam;
    case E_ABORT: return kSdkErrorProgress;
    default: return defaultCode;
  }
}

HRESULT SdkToHResult(int code) {
  switch (code) {
    case kSdkOk: return S_OK;
    case kSdkErrorData:
    case kSdkErrorCrc:
    case kSdkErrorInputEof: return S_FALSE;
    case kSdkErrorMem: return E_OUTOFMEMORY;
    case kSdkErrorUnsupported: return E_NOTIMPL;
    case kSdkErrorParam: return E_INVALIDARG;
    case kSdkErrorProgress: return E_ABORT;
    // Example: kSdkErrorRead (8) and kSdkErrorOutputEof (7) become E_FAIL, while a negative code
    // is returned unchanged as an HRESULT.
    default: return code < 0 ? static_cast<HRESULT>(code) : E_FAIL;
  }
}

}  // namespace NCompress
