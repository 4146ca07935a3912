/*
 * Decodes one LZMA2 stream per call along one of three paths. The threaded decoder runs when
 * threads are allowed and more than one is set. Decoding ahead of the writer on a second thread
 * runs when a spare step buffer fits the memory budget. Otherwise the stream is decoded plainly on
 * the calling thread. Whichever path runs, *inUsed comes from the shared position record. Buffers
 * and the engine persist across calls and are reallocated only when the settings change their
 * sizes.
 */
#include "compress/lzma2_dec_mt.h"

#include <new>

#include "compress/lzma2_decode_ahead.h"
#include "compress/lzma2_format.h"
#include "compress/lzma2_input.h"
#include "compress/lzma2_single.h"
#include "compress/lzma2_threaded.h"
#include "compress/sdk_codes.h"

namespace NCompress {

CLzma2DecMt *CLzma2DecMt::Create(const CAllocatorRecord *stateAlloc,
                                 const CAllocatorRecord *bufAlloc) {
  void *place = stateAlloc->Alloc(stateAlloc, sizeof(CLzma2DecMt));
  if (place == nullptr) return nullptr;
  // The object is constructed inside the state allocator's memory, so it must be released through
  // Destroy, never delete.
  return new (place) CLzma2DecMt(stateAlloc, bufAlloc);
}

void CLzma2DecMt::Destroy(CLzma2DecMt *decoder) {
  if (decoder == nullptr) return;
  // The allocator is read before the destructor runs, because the members are no longer valid
  // afterwards.
  const CAllocatorRecord *alloc = decoder->stateAlloc_;
  decoder->~CLzma2DecMt();
  alloc->Free(alloc, decoder);
}

CLzma2DecMt::CLzma2DecMt(const CAllocatorRecord *stateAlloc, const CAllocatorRecord *bufAlloc)
    : stateAlloc_(stateAlloc), bufAlloc_(bufAlloc), engine_(stateAlloc) {}

CLzma2DecMt::~CLzma2DecMt() {
  bufAlloc_->Free(bufAlloc_, inBuf_);
  bufAlloc_->Free(bufAlloc_, outBuf_);
  bufAlloc_->Free(bufAlloc_, spareBuf_);
}

bool CLzma2DecMt::ReserveSingleBuffers(const CLzma2DecSettings &settings) {
  if (inBuf_ == nullptr || inBufSize_ != settings.InBufSizeSingle) {
    bufAlloc_->Free(bufAlloc_, inBuf_);
    inBufSize_ = settings.InBufSizeSingle;
    inBuf_ = static_cast<uint8_t *>(bufAlloc_->Alloc(bufAlloc_, inBufSize_));
  }
  if (outBuf_ == nullptr || outStep_ != settings.OutStepSingle) {
    // The spare buffer has the step's size, so a new step size discards it; ReserveSpareBuffer
    // allocates it again on demand.
    bufAlloc_->Free(bufAlloc_, spareBuf_);
    spareBuf_ = nullptr;
    bufAlloc_->Free(bufAlloc_, outBuf_);
    outStep_ = settings.OutStepSingle;
    // One byte more than a step: the exact-finish probe past the output size.
    outBuf_ = static_cast<uint8_t *>(bufAlloc_->Alloc(bufAlloc_, size_t(outStep_) + 1));
  }
  // A failed allocation leaves its pointer null, so the next call tries again.
  return inBuf_ != nullptr && outBuf_ != nullptr;
}

uint8_t *CLzma2DecMt::ReserveSpareBuffer() {
  if (spareBuf_ == nullptr) spareBuf_ = static_cast<uint8_t *>(bufAlloc_->Alloc(bufAlloc_, size_t(outStep_) + 1));
  return spareBuf_;
}

int CLzma2DecMt::Decode(uint8_t prop, const CLzma2DecSettings &settings, ILzmaOutStream *out,
                        const uint64_t *outSize, bool exactFinish, ILzmaInStream *in,
                        uint64_t *inUsed, bool *isThreaded, ILzmaProgress *progress) {
  *inUsed = 0;
  const bool mayThread = *isThreaded;
  *isThreaded = false;
  if (prop > kLzma2MaxProp) return kSdkErrorUnsupported;
  if (settings.InBufSizeSingle == 0 || settings.OutStepSingle == 0 || settings.InBufSizeMt == 0)
    return kSdkErrorParam;
  if (!ReserveSingleBuffers(settings)) return kSdkErrorMem;

  CLzma2Job job;
  job.Out = out;
  job.Progress = progress;
  job.HasOutSize = outSize != nullptr;
  job.OutSize = job.HasOutSize ? *outSize : 0;
  job.ExactFinish = exactFinish;

  // The decoder never reaches back further than the output it makes.
  uint32_t dict = Lzma2DictSize(prop);
  // For example, a dictionary of 8 MiB and an outSize of 4096 leave dict at 4096.
  if (job.HasOutSize && job.OutSize < dict) dict = static_cast<uint32_t>(job.OutSize);

  CLzma2Position pos;
  int res = kSdkOk;
  bool ran = false;
  uint8_t *spare = nullptr;
  if (mayThread && settings.NumThreads > 1) {
    // Decoding ahead costs a second step buffer; only within the budget.
    const uint64_t aheadCost = uint64_t(settings.InBufSizeSingle) + 2 * uint64_t(settings.OutStepSingle) + dict;
    if (settings.MemoryBudget >= aheadCost) spare = ReserveSpareBuffer();
    const CLzma2SingleResources single = {&engine_, inBuf_, outBuf_, spare, dict};
    res = Lzma2DecodeThreaded(job, settings, dict, in, bufAlloc_, single, &pos, isThreaded, &ran);
  }
  // ran stays false when threads were not allowed or the threaded path did not take the stream.
  if (!ran) {
    CLzma2Input input(in, inBuf_, inBufSize_);
    res = engine_.Start(dict);
    if (res == kSdkOk && spare != nullptr)
      res = Lzma2DecodeAhead(job, &input, &engine_, outBuf_, spare, outStep_, &pos, &ran);
    if (res == kSdkOk && !ran) res = Lzma2DecodeSingle(job, &input, &engine_, outBuf_, outStep_, &pos);
  }
  *inUsed = pos.InUsed;
  return res;
}

}  // namespace NCompress
