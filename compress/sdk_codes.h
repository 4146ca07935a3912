// Result codes, decoder statuses and finish modes shared by our LZMA and LZMA2
// decode engines. The engines sit below the component model: they speak these
// small integer codes, and the coder adaptors convert them to HRESULTs at the
// component boundary (see result_convert.h). The numbering is fixed because
// the adaptors' conversion tables depend on it.
#pragma once

#include <cstdint>

namespace NCompress {

// Engine result codes.
enum : int {
  kSdkOk = 0,
  kSdkErrorData = 1,         // corrupt input
  kSdkErrorMem = 2,          // allocation failed
  kSdkErrorCrc = 3,
  kSdkErrorUnsupported = 4,  // properties or a feature we cannot decode
  kSdkErrorParam = 5,        // bad argument
  kSdkErrorInputEof = 6,     // the input ended before the stream did
  kSdkErrorOutputEof = 7,
  kSdkErrorRead = 8,         // the read callback failed
  kSdkErrorWrite = 9,        // the write callback failed
  kSdkErrorProgress = 10,    // the progress callback asked to stop
  kSdkErrorFail = 11,
};

// Status of one LZMA decode step (what the decoder knows about the stream end).
enum class ELzmaStatus : uint32_t {
  kNotSpecified = 0,
  kFinishedWithMark = 1,            // the end marker was decoded
  kNotFinished = 2,                 // stopped at the output limit, stream goes on
  kNeedsMoreInput = 3,              // all input used, stream not finished
  kMaybeFinishedWithoutMark = 4,    // at the known size; the range coder is clean
};

// How a decode step may end at its output limit.
enum class ELzmaFinish : uint32_t {
  kAny = 0,  // stop anywhere
  kEnd = 1,  // the stream must end exactly at the limit
};

}  // namespace NCompress
