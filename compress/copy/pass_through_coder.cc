/*
 * Code pushes input to output through one page-allocated block, while AttachInput and Read let a
 * caller pull bytes straight from an attached reader; both paths count bytes in _copiedTotal,
 * which GetProcessedInSize reports.
 */
#include "compress/copy/pass_through_coder.h"

#include "platform/memory.h"

CPassThroughCoder::~CPassThroughCoder() { PageFree(_block); }

HRESULT CPassThroughCoder::Code(IByteReader *in, IByteWriter *out, const UInt64 * /*inSize*/,
                                const UInt64 *outSize, IRatioProgress *progress) {
  if (!_block) {
    _block = static_cast<Byte *>(PageAlloc(kBlockSize));
    if (!_block)
      return E_OUTOFMEMORY;
  }
  _copiedTotal = 0;
  for (;;) {
    UInt32 size = kBlockSize;
    // With an output size, the last block is cut to what remains; zero remaining ends with S_OK.
    if (outSize && *outSize - _copiedTotal < kBlockSize) {
      size = (UInt32)(*outSize - _copiedTotal);
      if (size == 0)
        return S_OK;
    }
    UInt32 got = 0;
    const HRESULT readResult = in->Read(_block, size, &got);
    // A read giving no bytes ends the copy with the reader's own result, success or error.
    if (got == 0)
      return readResult;
    if (out) {
      for (UInt32 at = 0; at < got;) {
        UInt32 written = 0;
        const HRESULT writeResult = out->Write(_block + at, got - at, &written);
        _copiedTotal += written;
        at += written;
        // S_WRITE_CUT is passed on: the reader wants no more, which counts
        // as success.
        if (writeResult != S_OK)
          return writeResult;
        // A writer that reports success yet takes nothing would loop forever, so it fails.
        if (written == 0)
          return E_FAIL;
      }
    } else {
      _copiedTotal += got;
    }
    // A read result other than S_OK ends the copy only after its bytes were written.
    if (readResult != S_OK)
      return readResult;
    if (progress)
      RETURN_IF_NOT_OK(progress->ReportSizes(&_copiedTotal, &_copiedTotal));
  }
}

HRESULT CPassThroughCoder::AttachInput(IByteReader *in) {
  _source = in;
  _copiedTotal = 0;
  return S_OK;
}

HRESULT CPassThroughCoder::DetachInput() {
  _source.Release();
  return S_OK;
}

HRESULT CPassThroughCoder::Read(void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  if (size == 0)
    return S_OK;
  if (!_source)
    return E_FAIL;
  UInt32 got = 0;
  const HRESULT result = _source->Read(data, size, &got);
  _copiedTotal += got;
  if (processed)
    *processed = got;
  return result;
}

HRESULT CPassThroughCoder::SetExactFinish(UInt32 /*finish*/) { return S_OK; }

HRESULT CPassThroughCoder::GetProcessedInSize(UInt64 *value) {
  *value = _copiedTotal;
  return S_OK;
}
