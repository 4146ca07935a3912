#include "compress/bcj2/bcj2_decoder.h"

#include <cstring>

#include "common/stream_utils.h"
#include "platform/memory.h"

namespace {

inline bool IsTargetStream(UInt32 s) { return s == kBcj2StreamCall || s == kBcj2StreamJump; }

}  // namespace

CBcj2Decoder::CBcj2Decoder() {
  for (UInt32 &wanted : _bufferSizesWanted)
    wanted = kDefaultBufferSize;
  std::memset(&_dec, 0, sizeof(_dec));
  Bcj2DecInit(&_dec);
}

CBcj2Decoder::~CBcj2Decoder() {
  for (Byte *buffer : _buffers)
    PageFree(buffer);
}

HRESULT CBcj2Decoder::SetExactFinish(UInt32 finish) {
  _exactFinish = finish != 0;
  return S_OK;
}

HRESULT CBcj2Decoder::SetInputBufferSize(UInt32 streamIndex, UInt32 size) {
  if (streamIndex >= kNumInputs)
    return E_INVALIDARG;
  _bufferSizesWanted[streamIndex] = size;
  return S_OK;
}

HRESULT CBcj2Decoder::SetOutputBufferSize(UInt32 /*streamIndex*/, UInt32 size) {
  _bufferSizesWanted[kOutIndex] = size;
  return S_OK;
}

HRESULT CBcj2Decoder::AllocateBuffers(UInt32 count) {
  for (UInt32 i = 0; i < count; ++i) {
    UInt32 wanted = _bufferSizesWanted[i] != 0 ? _bufferSizesWanted[i] : 1;
    // A call or jump target is taken whole: a smaller buffer could never
    // hold one.
    if (IsTargetStream(i) && wanted < 4)
      wanted = 4;
    if (_buffers[i] && _bufferSizesNow[i] == wanted)
      continue;
    PageFree(_buffers[i]);
    _buffers[i] = static_cast<Byte *>(PageAlloc(wanted));
    _bufferSizesNow[i] = _buffers[i] ? wanted : 0;
    if (!_buffers[i])
      return E_OUTOFMEMORY;
  }
  return S_OK;
}

void CBcj2Decoder::InitStreams() {
  Bcj2DecInit(&_dec);
  for (UInt32 s = 0; s < kNumInputs; ++s) {
    _dec.bufs[s] = _dec.lims[s] = _buffers[s];
    _heldBackBytes[s] = 0;
    _inputTotals[s] = 0;
    _lastReadResult[s] = S_OK;
  }
  _dec.dest = _dec.destLim = _buffers[kOutIndex];
}

UInt64 CBcj2Decoder::UnreadBytes(UInt32 s) const {
  return (UInt64)(_dec.lims[s] - _dec.bufs[s]) + _heldBackBytes[s];
}

bool CBcj2Decoder::Refill(UInt32 s, IByteReader *reader, HRESULT *res) {
  Byte *const buffer = _buffers[s];
  // What is left (the held-back part of a target) moves to the start.
  UInt32 total = (UInt32)UnreadBytes(s);
  if (total != 0)
    std::memmove(buffer, _dec.bufs[s], total);
  _dec.bufs[s] = _dec.lims[s] = buffer;
  _heldBackBytes[s] = total;
  if (_lastReadResult[s] != S_OK) {
    *res = _lastReadResult[s];
    return false;
  }
  for (;;) {
    UInt32 got = 0;
    const HRESULT r = reader ? reader->Read(buffer + total, _bufferSizesNow[s] - total, &got) : E_FAIL;
    _lastReadResult[s] = r;
    if (got == 0)
      break;
    _inputTotals[s] += got;
    total += got;
    // Targets come in 4-byte items: a reader that returns less is asked
    // again, so that a short read does not look like a truncated stream.
    if (!IsTargetStream(s) || r != S_OK || total >= 4)
      break;
  }
  if (_lastReadResult[s] != S_OK)
    *res = _lastReadResult[s];
  _heldBackBytes[s] = 0;
  if (total == 0)
    return false;
  if (IsTargetStream(s)) {
    _heldBackBytes[s] = total & 3;
    if (total < 4) {
      if (*res == S_OK)
        *res = S_FALSE;
      return false;
    }
    total -= _heldBackBytes[s];
  }
  _dec.lims[s] = buffer + total;
  return true;
}

HRESULT CBcj2Decoder::CheckExactEnd(IByteReader *rangeCoderInput, const UInt64 *const *inSizes) {
  // Some writers code a bit for a candidate opcode in the last output byte,
  // others do not. When the range coder still holds something, that bit is
  // there: decode it; it must say "not converted".
  if (Bcj2DecHasPendingCandidate(&_dec)) {
    bool rcHasMore = _dec.bufs[kBcj2StreamRc] != _dec.lims[kBcj2StreamRc];
    if (!rcHasMore && _dec.code == 0) {
      HRESULT r = S_OK;
      rcHasMore = Refill(kBcj2StreamRc, rangeCoderInput, &r);
      RETURN_IF_NOT_OK(r);
    }
    if (_dec.code != 0 || rcHasMore) {
      _dec.decodeFinalBit = true;
      for (;;) {
        if (!Bcj2DecDecode(&_dec))
          return S_FALSE;
        if (_dec.state != kBcj2StreamRc)
          break;
        HRESULT r = S_OK;
        if (!Refill(kBcj2StreamRc, rangeCoderInput, &r))
          return r != S_OK ? r : S_FALSE;
      }
      _dec.decodeFinalBit = false;
    }
  }
  if (!Bcj2DecIsFinished(&_dec))
    return S_FALSE;
  if (inSizes) {
    for (UInt32 s = 0; s < kNumInputs; ++s)
      if (inSizes[s] && *inSizes[s] != ProcessedIn(s))
        return S_FALSE;
  }
  return S_OK;
}

HRESULT CBcj2Decoder::Code(IByteReader *const *inStreams, const UInt64 *const *inSizes, UInt32 numIn,
                           IByteWriter *const *outStreams, const UInt64 *const *outSizes, UInt32 numOut,
                           IRatioProgress *progress) {
  if (numIn != kNumInputs || numOut != 1)
    return E_INVALIDARG;
  RETURN_IF_NOT_OK(AllocateBuffers(kNumInputs + 1));
  InitStreams();

  IByteWriter *const out = outStreams[0];
  const UInt64 *const outSize = outSizes ? outSizes[0] : nullptr;
  Byte *const outBuffer = _buffers[kOutIndex];
  UInt64 outDone = 0;
  UInt64 lastReportAt = 0;
  HRESULT res = S_OK;

  for (;;) {
    if (!Bcj2DecDecode(&_dec))
      return S_FALSE;
    if (_dec.state < kNumInputs) {
      if (!Refill(_dec.state, inStreams[_dec.state], &res)) {
        // An input that ends before the given output size is reached is a
        // damaged stream, not a normal end.
        if (res == S_OK && outSize)
          res = S_FALSE;
        break;
      }
    } else {
      const UInt32 produced = (UInt32)(_dec.dest - outBuffer);
      outDone += produced;
      RETURN_IF_NOT_OK(WriteFully(out, outBuffer, produced));
      UInt64 room = _bufferSizesNow[kOutIndex];
      if (outSize && *outSize - outDone < room)
        room = *outSize - outDone;
      _dec.dest = outBuffer;
      _dec.destLim = outBuffer + room;
      if (room == 0)
        break;
    }
    if (progress) {
      UInt64 out2 = outDone + (UInt64)(_dec.dest - outBuffer);
      if (out2 - lastReportAt >= kProgressStep) {
        UInt64 in2 = out2 + _inputTotals[kBcj2StreamRc] - UnreadBytes(kBcj2StreamRc);
        RETURN_IF_NOT_OK(progress->ReportSizes(&in2, &out2));
        lastReportAt = out2;
      }
    }
  }

  const UInt32 produced = (UInt32)(_dec.dest - outBuffer);
  if (produced != 0)
    RETURN_IF_NOT_OK(WriteFully(out, outBuffer, produced));
  // No more output: the end checks must not write any.
  _dec.dest = _dec.destLim = outBuffer;
  if (res != S_OK)
    return res;
  if (_exactFinish)
    return CheckExactEnd(inStreams[kBcj2StreamRc], inSizes);
  return S_OK;
}

HRESULT CBcj2Decoder::GetProcessedInSizeAt(UInt32 streamIndex, UInt64 *value) {
  if (streamIndex >= kNumInputs)
    return E_INVALIDARG;
  *value = ProcessedIn(streamIndex);
  return S_OK;
}

HRESULT CBcj2Decoder::AttachInputAt(UInt32 streamIndex, IByteReader *in) {
  if (streamIndex >= kNumInputs)
    return E_INVALIDARG;
  _inputs[streamIndex] = in;
  return S_OK;
}

HRESULT CBcj2Decoder::DetachInputAt(UInt32 streamIndex) {
  if (streamIndex >= kNumInputs)
    return E_INVALIDARG;
  _inputs[streamIndex].Release();
  return S_OK;
}

HRESULT CBcj2Decoder::SetOutputSize(const UInt64 *outSize) {
  _hasOutSize = outSize != nullptr;
  _outLimit = outSize ? *outSize : 0;
  _outMadePull = 0;
  const HRESULT allocated = AllocateBuffers(kNumInputs);
  InitStreams();
  _dec.dest = _dec.destLim = nullptr;
  return allocated;
}

HRESULT CBcj2Decoder::Read(void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  if (size == 0)
    return S_OK;
  for (UInt32 s = 0; s < kNumInputs; ++s)
    if (!_buffers[s])
      return E_FAIL;  // SetOutputSize has not prepared the inputs
  if (_hasOutSize && _outLimit - _outMadePull < size)
    size = (UInt32)(_outLimit - _outMadePull);

  Byte *const start = static_cast<Byte *>(data);
  _dec.dest = start;
  _dec.destLim = start + size;
  HRESULT res = S_OK;
  bool decodeError = false;
  while (size != 0) {
    if (!Bcj2DecDecode(&_dec)) {
      decodeError = true;
      break;
    }
    if (_dec.state >= kNumInputs)
      break;  // the caller's buffer is full
    if (!Refill(_dec.state, _inputs[_dec.state], &res)) {
      if (res == S_OK && _hasOutSize)
        res = S_FALSE;
      break;
    }
  }
  const UInt32 produced = (UInt32)(_dec.dest - start);
  // The caller's buffer is not ours to keep pointing into.
  _dec.dest = _dec.destLim = nullptr;
  _outMadePull += produced;
  if (processed)
    *processed = produced;
  if (decodeError)
    return S_FALSE;
  // A short input after some output: hand out what was made; the next call
  // meets the same end and reports it.
  if (res != S_OK)
    return produced != 0 ? S_OK : res;
  if (_exactFinish && _hasOutSize && _outMadePull == _outLimit)
    return CheckExactEnd(_inputs[kBcj2StreamRc], nullptr);
  return S_OK;
}
