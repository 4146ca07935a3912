// Our LZMA2 stream decoder: one object that decodes whole streams, on the
// calling thread or - when the settings ask for several threads - on worker
// threads (lzma2_threaded.h); a stream that cannot be split is decoded
// ahead of its writer on a second thread (lzma2_decode_ahead.h). Created once per coder and reused for every
// stream the coder decodes, so its buffers and decoder are reused too.
#pragma once

#include <cstdint>

#include "compress/allocators.h"
#include "compress/lzma2_callbacks.h"
#include "compress/lzma2_engine.h"
#include "compress/lzma2_settings.h"

namespace NCompress {

class CLzma2DecMt {
 public:
  // stateAlloc serves the object and its decoder state, bufAlloc the large
  // stream buffers. Returns null when out of memory.
  static CLzma2DecMt *Create(const CAllocatorRecord *stateAlloc, const CAllocatorRecord *bufAlloc);
  static void Destroy(CLzma2DecMt *decoder);

  // Decodes one stream. outSize optional; exactFinish: the stream must end
  // exactly (its end byte right at outSize when that is given). *inUsed gets
  // the stream bytes consumed. *isThreaded (in: threads may be used) gets
  // whether the stream was decoded in parallel. Returns a result code.
  int Decode(uint8_t prop, const CLzma2DecSettings &settings, ILzmaOutStream *out,
             const uint64_t *outSize, bool exactFinish, ILzmaInStream *in, uint64_t *inUsed,
             bool *isThreaded, ILzmaProgress *progress);

 private:
  CLzma2DecMt(const CAllocatorRecord *stateAlloc, const CAllocatorRecord *bufAlloc);
  ~CLzma2DecMt();
  bool ReserveSingleBuffers(const CLzma2DecSettings &settings);
  // The second step buffer for decoding ahead of the writer; null when it
  // cannot be had (the decode then stays on the calling thread).
  uint8_t *ReserveSpareBuffer();

  const CAllocatorRecord *stateAlloc_;
  const CAllocatorRecord *bufAlloc_;
  CLzma2Engine engine_;
  uint8_t *inBuf_ = nullptr;
  uint32_t inBufSize_ = 0;
  uint8_t *outBuf_ = nullptr;
  uint32_t outStep_ = 0;
  uint8_t *spareBuf_ = nullptr;  // outStep_ + 1 bytes when present
};

}  // namespace NCompress
