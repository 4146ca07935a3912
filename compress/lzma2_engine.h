// One liblzma raw LZMA2 decoder, restartable at a point where the stream
// resets its dictionary (the stream start, or a cut of the multi-threaded
// decoder). A restarted decoder keeps its dictionary buffer when the size
// stays the same, so restarts cost no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lzma.h>

#include "compress/allocators.h"

namespace NCompress {

class CLzma2Engine {
 public:
  explicit CLzma2Engine(const CAllocatorRecord *allocator);
  ~CLzma2Engine();
  CLzma2Engine(const CLzma2Engine &) = delete;
  CLzma2Engine &operator=(const CLzma2Engine &) = delete;

  // dictSize is what the decoder may reach back: the stream's dictionary, or
  // less when less output is wanted in all.
  int Start(uint32_t dictSize);

  // One step; LZMA_STREAM_END at the end byte, LZMA_OK when more input or
  // output room is needed, errors as liblzma reports them.
  lzma_ret Step(const uint8_t *in, size_t inSize, size_t *inUsed, uint8_t *out, size_t outRoom,
                size_t *outMade);

 private:
  lzma_stream stream_;
};

}  // namespace NCompress
