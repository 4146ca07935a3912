/*
 * Derives the block limits and the thread count for multi-threaded LZMA2 decoding.
 */
#include "compress/lzma2_settings.h"

#include "compress/lzma2_format.h"

namespace NCompress {

void Lzma2ComputeThreads(CLzma2DecSettings *settings, uint8_t prop, uint32_t threadsWanted,
                         uint64_t memoryBudget) {
  const uint64_t dict = Lzma2DictSize(prop);
  uint64_t block = dict * 4;
  if (block < kLzma2MinBlock) block = kLzma2MinBlock;
  if (block > kLzma2MaxBlock) block = kLzma2MaxBlock;
  uint64_t outBlock = block > dict ? block : dict;
  // For example, prop 16 has a 1 MiB dictionary, so the block is 4 MiB and InBlockMax is 4.25 MiB.
  // The mask rounds up because kLzma2MinBlock is a power of two.
  outBlock = (outBlock + kLzma2MinBlock - 1) & ~(kLzma2MinBlock - 1);
  const uint64_t inBlock = outBlock + outBlock / 16;
  if (inBlock < outBlock) return;  // overflow: stay single-threaded
  settings->OutBlockMax = outBlock;
  settings->InBlockMax = inBlock;
  // The cost per thread uses the InBufSizeMt already held in settings.
  const uint64_t perThread = settings->InBufSizeMt + inBlock + outBlock + kLzma2ThreadOverhead;
  const uint64_t byMemory = memoryBudget / perThread;
  uint64_t threads = threadsWanted < byMemory ? threadsWanted : byMemory;
  // A budget below the cost of one thread still yields one thread.
  settings->NumThreads = threads == 0 ? 1 : static_cast<uint32_t>(threads);
}

}  // namespace NCompress
