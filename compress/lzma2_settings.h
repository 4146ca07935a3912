// Settings of one LZMA2 decode, and how the thread count follows from the
// dictionary size and the memory budget.
//
// Multi-threaded decoding holds, per thread, the packed and the unpacked bytes
// of one block. A block is sized to 4 dictionaries (at least 1 MiB, at most
// 256 MiB) so that typical encoder blocks fit; the packed side gets 1/16 extra
// for incompressible data. The number of threads is cut so that all blocks
// fit in the memory budget.
#pragma once

#include <cstdint>

namespace NCompress {

struct CLzma2DecSettings {
  uint32_t InBufSizeSingle = 1 << 20;     // single-thread read size
  uint32_t OutStepSingle = 1 << 20;       // single-thread write size
  uint32_t NumThreads = 1;
  uint32_t InBufSizeMt = 0x40000;         // multi-thread read size
  uint64_t OutBlockMax = 0x10000000;
  uint64_t InBlockMax = 0x11000000;
  // Bound of everything the multi-threaded decoder holds at once (blocks,
  // read buffer, the decoders' dictionaries). Not part of the thread formula.
  uint64_t MemoryBudget = UINT64_MAX;
  // The threaded decoder merges dictionary-reset blocks into pieces of at
  // least this many output bytes (one hand-over between threads per piece).
  uint64_t MinPieceOut = 1 << 20;
};

constexpr uint64_t kLzma2MinBlock = 0x100000;
constexpr uint64_t kLzma2MaxBlock = 0x10000000;
constexpr uint64_t kLzma2ThreadOverhead = 0x10000;

// Fills NumThreads, OutBlockMax and InBlockMax from the property byte
// (0..40), the wanted thread count (>= 1) and the memory budget. On a block
// size overflow the settings keep one thread and their default block limits.
void Lzma2ComputeThreads(CLzma2DecSettings *settings, uint8_t prop, uint32_t threadsWanted,
                         uint64_t memoryBudget);

}  // namespace NCompress
