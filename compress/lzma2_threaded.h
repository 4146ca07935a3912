// Multi-threaded LZMA2 decoding of one stream.
//
// The calling thread reads ahead and scans the chunk headers (it never
// decodes), cutting the stream into pieces at chunks that reset the
// dictionary: everything from such a chunk on can be decoded by a fresh
// decoder. Pieces go into a ring of N + 1 slots (N when the memory budget is
// tight) for N worker threads; each
// worker takes the next piece in stream order and decodes it with its own
// liblzma decoder into the slot's output buffer. The calling thread writes
// the pieces out in order, each as soon as its slot is needed again or the
// stream has ended, so with every worker busy it still fills the next slot.
//
// Memory: a slot holds at most one piece (InBlockMax packed bytes,
// OutBlockMax unpacked bytes), a worker its decoder's dictionary, and there
// are only as many workers as fit in the memory budget; nothing grows with
// the stream size. Pieces are merged up to MinPieceOut bytes so that tiny blocks
// do not cost one hand-over each.
//
// What cannot be cut - a piece that outgrows the block limits, a stream that
// ends early or goes bad in its headers, an output size that ends inside a
// piece - is finished on the calling thread by the single-threaded decoder,
// starting at the last cut with the bytes already read. So results, output
// and consumed input are those of the single-threaded decoder.
#pragma once

#include <cstdint>

#include "compress/allocators.h"
#include "compress/lzma2_callbacks.h"
#include "compress/lzma2_engine.h"
#include "compress/lzma2_settings.h"
#include "compress/lzma2_single.h"

namespace NCompress {

struct CLzma2SingleResources {
  CLzma2Engine *Engine;
  uint8_t *InBuf;     // settings.InBufSizeSingle bytes
  uint8_t *OutBuf;    // settings.OutStepSingle + 1 bytes
  uint8_t *SpareOutBuf;  // the same size, or null: the tail is then decoded on the calling thread
  uint32_t DictSize;  // dictionary for the engine
};

// Returns an engine result code; *threaded tells whether the stream could be
// cut, so that its pieces were decoded in parallel. *ran is false when no worker
// could be started or the budget allows fewer than two slots: nothing was
// read then, and the caller decodes on its own thread.
int Lzma2DecodeThreaded(const CLzma2Job &job, const CLzma2DecSettings &settings, uint32_t dictSize,
                        ILzmaInStream *in, const CAllocatorRecord *bufAlloc,
                        const CLzma2SingleResources &single, CLzma2Position *pos, bool *threaded,
                        bool *ran);

}  // namespace NCompress
