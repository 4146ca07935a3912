// Maps liblzma's return values to our engine result codes.
#pragma once

#include <lzma.h>

#include "compress/sdk_codes.h"

namespace NCompress {

inline int LzmaRetToSdk(lzma_ret ret) {
  switch (ret) {
    case LZMA_OK:
    case LZMA_STREAM_END:
      return kSdkOk;
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR:
      return kSdkErrorMem;
    case LZMA_OPTIONS_ERROR:
    case LZMA_FORMAT_ERROR:
    case LZMA_UNSUPPORTED_CHECK:
      return kSdkErrorUnsupported;
    case LZMA_PROG_ERROR:
      return kSdkErrorParam;
    case LZMA_DATA_ERROR:
    case LZMA_BUF_ERROR:  // truncated input seen by liblzma
      return kSdkErrorData;
    default:
      return kSdkErrorFail;
  }
}

}  // namespace NCompress
