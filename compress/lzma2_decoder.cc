/*
 * Implements the LZMA2 coder. The setters only store values, and Code turns them into settings,
 * wraps the reader, writer and progress in callback adapters, and runs one stream through a handle
 * that is created on first use. Errors recorded by the adapters take precedence over the decoder's
 * own result. An exact finish also checks both sizes the caller gave.
 */
#include "compress/lzma2_decoder.h"

#include "compress/allocators.h"
#include "compress/lzma2_format.h"
#include "compress/lzma_callback_adapters.h"
#include "compress/result_convert.h"

namespace NCompress {

CLzma2Decoder::~CLzma2Decoder() { CLzma2DecMt::Destroy(Handle); }

HRESULT CLzma2Decoder::SetDecoderProps(const uint8_t *data, uint32_t size) {
  // Exactly one property byte is accepted, and values above 40 are rejected. Prop starts at 255,
  // so until a valid byte is set MakeSettings never computes a thread count.
  if (size != 1 || data[0] > kLzma2MaxProp) return E_NOTIMPL;
  Prop = data[0];
  return S_OK;
}

HRESULT CLzma2Decoder::SetExactFinish(uint32_t finish) {
  ExactFinish = finish != 0 ? 1 : 0;
  return S_OK;
}

HRESULT CLzma2Decoder::GetProcessedInSize(uint64_t *value) {
  *value = InUsed;
  return S_OK;
}

HRESULT CLzma2Decoder::SetInputBufferSize(uint32_t, uint32_t size) {
  InputBufferWanted = size;
  return S_OK;
}

HRESULT CLzma2Decoder::SetOutputBufferSize(uint32_t, uint32_t size) {
  OutChunk = size;
  return S_OK;
}

HRESULT CLzma2Decoder::SetThreadCount(uint32_t count) {
  ThreadsWanted = count;
  return S_OK;
}

HRESULT CLzma2Decoder::SetMemoryLimit(uint64_t bytes) {
  MemoryBudget = bytes;
  return S_OK;
}

CLzma2DecSettings CLzma2Decoder::MakeSettings() const {
  CLzma2DecSettings settings;
  settings.InBufSizeSingle = InputBufferWanted;
  settings.OutStepSingle = OutChunk;
  settings.NumThreads = 1;
  settings.MemoryBudget = MemoryBudget;
  // NumThreads stays 1 unless the dictionary size and the memory budget allow more.
  if (MayUseThreads && ThreadsWanted >= 1 && Prop <= kLzma2MaxProp)
    Lzma2ComputeThreads(&settings, Prop, ThreadsWanted, MemoryBudget);
  return settings;
}

HRESULT CLzma2Decoder::Code(IByteReader *in, IByteWriter *out, const uint64_t *inSize,
                            const uint64_t *outSize, IRatioProgress *progress) {
  InUsed = 0;
  // The handle is created once and kept for later calls. Only the destructor frees it.
  if (Handle == nullptr) {
    Handle = CLzma2DecMt::Create(&PlainAllocator, &PageAllocator);
    if (Handle == nullptr) return E_OUTOFMEMORY;
  }
  const CLzma2DecSettings settings = MakeSettings();
  CReadCallbackAdapter inWrap(in);
  CWriteCallbackAdapter outWrap(out);
  CProgressCallbackAdapter progressWrap(progress);

  bool threaded = MayUseThreads != 0;
  uint64_t inUsed = 0;
  int res = Handle->Decode(Prop, settings, &outWrap.Callback, outSize, ExactFinish != 0,
                           &inWrap.Callback, &inUsed, &threaded,
                           progress != nullptr ? &progressWrap.Callback : nullptr);
  // Only a run that was offered several threads may change MayUseThreads. The flag that Decode
  // leaves in threaded decides whether later calls may use threads.
  if (settings.NumThreads > 1) MayUseThreads = threaded ? 1 : 0;
  InUsed = inUsed;

  // Failures of the caller's own streams are returned as they came. A read error is returned only
  // when the decoder itself stopped on a read.
  if (progressWrap.Res != S_OK) return progressWrap.Res;
  if (outWrap.Res != S_OK) return outWrap.Res;
  if (inWrap.Res != S_OK && res == kSdkErrorRead) return inWrap.Res;
  // For example, inSize 100 with 98 bytes consumed turns an otherwise clean result into a data
  // error.
  if (res == kSdkOk && ExactFinish != 0 &&
      ((inSize != nullptr && *inSize != InUsed) ||
       (outSize != nullptr && *outSize != outWrap.Processed)))
    res = kSdkErrorData;
  return SdkToHResult(res);
}

}  // namespace NCompress
