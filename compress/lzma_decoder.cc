/*
 * Decodes one LZMA stream per Code call. SetDecoderProps checks the properties and sizes the input
 * buffer, and SetOutSize resets the counters and starts the engine's stream. DecodeLoop then reads
 * input blocks, hands them to the engine, gathers output in a page-allocated buffer that is
 * written out when full or at the end, and turns the engine's last status into S_OK, S_FALSE or
 * the read error. InUsed holds the exact input consumed; GetProcessedInSize reports it and Code
 * checks it against inSize.
 */
#include "compress/lzma_decoder.h"

#include <cstdlib>

#include "compress/allocators.h"
#include "common/stream_utils.h"
#include "compress/result_convert.h"

namespace NCompress {

CLzmaDecoder::~CLzmaDecoder() {
  std::free(InputBuffer);
  FreePages(OutputBuffer);
}

HRESULT CLzmaDecoder::SetDecoderProps(const uint8_t *data, uint32_t size) {
  const int res = State.SetProps(data, size);
  switch (res) {
    case kSdkOk: break;
    case kSdkErrorData: return S_FALSE;
    case kSdkErrorMem: return E_OUTOFMEMORY;
    case kSdkErrorUnsupported: return E_NOTIMPL;
    case kSdkErrorParam: return E_INVALIDARG;
    default: return E_FAIL;
  }
  HasProps = true;
  // The input buffer is reallocated only when the wanted size changed. If that allocation fails,
  // InputBuffer stays null and Code returns E_INVALIDARG.
  if (InputBuffer == nullptr || InputBufferSize != InputBufferWanted) {
    std::free(InputBuffer);
    InputBufferSize = 0;
    InputBuffer = static_cast<uint8_t *>(std::malloc(InputBufferWanted == 0 ? 1 : InputBufferWanted));
    if (InputBuffer == nullptr) return E_OUTOFMEMORY;
    InputBufferSize = InputBufferWanted;
  }
  return S_OK;
}

HRESULT CLzmaDecoder::SetExactFinish(uint32_t finish) {
  // Takes effect at the next Code, because SetOutSize passes it to the engine and DecodeLoop reads
  // it.
  MustFinish = finish != 0;
  return S_OK;
}

HRESULT CLzmaDecoder::GetProcessedInSize(uint64_t *value) {
  *value = InUsed;
  return S_OK;
}

HRESULT CLzmaDecoder::SetInputBufferSize(uint32_t, uint32_t size) {
  // The index is ignored; the new size is applied only by the next SetDecoderProps.
  InputBufferWanted = size;
  return S_OK;
}

HRESULT CLzmaDecoder::SetOutputBufferSize(uint32_t, uint32_t size) {
  // Applied by the next DecodeLoop, which reallocates the output buffer when the size differs;
  // zero is used as 1.
  OutChunk = size;
  return S_OK;
}

HRESULT CLzmaDecoder::SetOutSize(const uint64_t *outSize) {
  InUsed = 0;
  // Input still buffered from an earlier stream is dropped, and every count restarts at zero for
  // this stream.
  InputNext = InputEnd = 0;
  HasOutSize = outSize != nullptr;
  OutputLimit = HasOutSize ? *outSize : 0;
  OutMade = 0;
  LastStatus = ELzmaStatus::kNotSpecified;
  // Without properties the stream is not started; DecodeLoop then returns S_FALSE.
  if (!State.HasProps()) return S_OK;  // DecodeLoop reports it
  return SdkToHResult(State.StartStream(HasOutSize, OutputLimit, MustFinish));
}

HRESULT CLzmaDecoder::Code(IByteReader *in, IByteWriter *out, const uint64_t *inSize,
                           const uint64_t *outSize, IRatioProgress *progress) {
  if (InputBuffer == nullptr) return E_INVALIDARG;
  HRESULT r = SetOutSize(outSize);
  if (r != S_OK) return r;
  r = DecodeLoop(in, out, progress);
  // In exact-finish mode a known packed size must match the bytes consumed, so with inSize 100 and
  // InUsed 98 the result is S_FALSE.
  if (r == S_OK && MustFinish && inSize != nullptr && *inSize != InUsed) return S_FALSE;
  return r;
}

HRESULT CLzmaDecoder::DecodeLoop(IByteReader *in, IByteWriter *out, IRatioProgress *progress) {
  if (InputBuffer == nullptr || !HasProps || !State.HasProps()) return S_FALSE;
  const uint32_t chunk = OutChunk == 0 ? 1 : OutChunk;
  if (OutputBuffer == nullptr || OutputBufferSize != chunk) {
    FreePages(OutputBuffer);
    OutputBufferSize = 0;
    OutputBuffer = static_cast<uint8_t *>(AllocPages(chunk));
    if (OutputBuffer == nullptr) return E_OUTOFMEMORY;
    OutputBufferSize = chunk;
  }
  const uint64_t inAtStart = InUsed;
  uint32_t outFill = 0;
  HRESULT readResult = S_OK;
  for (;;) {
    // Input is read only when the buffer is empty and no read has failed.
    if (InputNext == InputEnd && readResult == S_OK) {
      InputNext = InputEnd = 0;
      // After a failed read no further read is made; what is buffered is used.
      readResult = in->Read(InputBuffer, InputBufferSize, &InputEnd);
    }
    size_t size = chunk - outFill;
    // The window is cut to the output still owed: with a 1 MiB chunk and 300 bytes left before
    // OutputLimit, the engine is offered 300.
    if (HasOutSize && size >= OutputLimit - OutMade) size = static_cast<size_t>(OutputLimit - OutMade);
    size_t inUsedNow = 0, outMadeNow = 0;
    ELzmaStatus status;
    const int res = State.Decode(OutputBuffer + outFill, size, &outMadeNow, InputBuffer + InputNext,
                                 InputEnd - InputNext, &inUsedNow, &status);
    InputNext += static_cast<uint32_t>(inUsedNow);
    InUsed += inUsedNow;
    OutMade += outMadeNow;
    outFill += static_cast<uint32_t>(outMadeNow);
    LastStatus = status;

    const bool outComplete = HasOutSize && OutMade >= OutputLimit;
    // Stop on an engine error, on a step with no progress, at an end marker, or once the known
    // size is reached, unless the engine still wants input to confirm the end.
    const bool mustStop = res != kSdkOk || (inUsedNow == 0 && outMadeNow == 0) ||
                          status == ELzmaStatus::kFinishedWithMark ||
                          (outComplete && status != ELzmaStatus::kNeedsMoreInput);
    // A filled window, either the chunk or the remaining size, is flushed at once, and so is any
    // output when stopping.
    if (mustStop || outMadeNow >= size) {
      if (outFill != 0) {
        const HRESULT w = WriteFully(out, OutputBuffer, outFill);
        outFill = 0;
        if (w != S_OK) return w;
      }
    }
    if (mustStop) {
      if (res != kSdkOk) return S_FALSE;
      if (status == ELzmaStatus::kFinishedWithMark)
        return MustFinish && HasOutSize && OutputLimit != OutMade ? S_FALSE : readResult;
      // Stalling before the size is reached, or stopping while the engine still needs input, means
      // truncated data.
      if (!outComplete || status == ELzmaStatus::kNeedsMoreInput) return S_FALSE;
      if (!MustFinish) return readResult;
      // Exact finish also needs the engine to confirm a clean end at the size.
      return status == ELzmaStatus::kMaybeFinishedWithoutMark ? readResult : S_FALSE;
    }
    if (progress != nullptr) {
      // Input is reported relative to this call's start and output as the stream's total.
      const uint64_t inSinceStart = InUsed - inAtStart;
      const HRESULT p = progress->ReportSizes(&inSinceStart, &OutMade);
      if (p != S_OK) return p;
    }
  }
}

}  // namespace NCompress
