#include "compress/filter_adaptor.h"

#include <cstring>

#include "common/stream_utils.h"
#include "platform/memory.h"

CFilterAdaptor::~CFilterAdaptor() {
  _filter.Release();
  _filterProps.Release();
  _sink.Release();
  _source.Release();
  PageFree(_work);
}

HRESULT CFilterAdaptor::QueryInterface(REFIID iid, void **out) {
  *out = nullptr;
  if (IsSameId(iid, kBaseInterfaceId) || IsSameId(iid, IID_IStreamCoder))
    *out = static_cast<IStreamCoder *>(this);
  else if (IsSameId(iid, IID_IOutSizeSink))
    *out = static_cast<IOutSizeSink *>(this);
  else if (IsSameId(iid, IID_IEncoderInit))
    *out = static_cast<IEncoderInit *>(this);
  else if (IsSameId(iid, IID_IInStreamSink))
    *out = static_cast<IInStreamSink *>(this);
  else if (IsSameId(iid, IID_IByteReader))
    *out = static_cast<IByteReader *>(this);
  else if (IsSameId(iid, IID_IOutStreamSink))
    *out = static_cast<IOutStreamSink *>(this);
  else if (IsSameId(iid, IID_IByteWriter))
    *out = static_cast<IByteWriter *>(this);
  else if (IsSameId(iid, IID_IWriterFinish))
    *out = static_cast<IWriterFinish *>(this);
  else if (IsSameId(iid, IID_IBufSizeSink))
    *out = static_cast<IBufSizeSink *>(this);
  else if (IsSameId(iid, IID_IDecoderPropsSink)) {
    // Properties can only be forwarded to a filter that takes them: ask the
    // filter once and keep its answer; its refusal is ours.
    if (!_filterProps) {
      const HRESULT result = _filterProps.QueryFrom(_filter.Get());
      if (result != S_OK) {
        _filterProps.Release();
        return FAILED(result) ? result : E_NOINTERFACE;
      }
    }
    *out = static_cast<IDecoderPropsSink *>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT CFilterAdaptor::InitAndAllocate() {
  if (!_filter)
    return E_FAIL;
  RETURN_IF_NOT_OK(_filter->Init());
  UInt32 size = _inputBufferWanted < _outputBufferWanted ? _inputBufferWanted : _outputBufferWanted;
  size &= ~(kBufferGranule - 1);
  if (size < kBufferGranule)
    size = kBufferGranule;
  if (_work && _workSize == size)
    return S_OK;
  PageFree(_work);
  _workSize = 0;
  _work = static_cast<Byte *>(PageAlloc(size + kTailRoom));
  if (!_work)
    return E_OUTOFMEMORY;
  _workSize = size;
  return S_OK;
}

HRESULT CFilterAdaptor::Code(IByteReader *in, IByteWriter *out, const UInt64 * /*inSize*/, const UInt64 *outSize,
                             IRatioProgress *progress) {
  RETURN_IF_NOT_OK(InitAndAllocate());
  UInt64 written = 0;
  UInt32 pos = 0;  // unconverted bytes kept at the start of Work
  bool inputEnded = false;
  while (!outSize || written < *outSize) {
    UInt32 filled = pos;
    if (!inputEnded) {
      // A whole block after the kept tail: a writer that hands over blocks
      // of WorkSize bytes through a pipe is then released as soon as its
      // block is copied, instead of waiting for the tail's few bytes while
      // this block is converted and written.
      const UInt32 wanted = pos <= kTailRoom ? _workSize : _workSize + kTailRoom - pos;
      UInt64 got = wanted;
      RETURN_IF_NOT_OK(ReadFully(in, _work + pos, &got));
      filled = pos + (UInt32)got;
      inputEnded = got != wanted;
    }
    pos = _filter->Filter(_work, filled);
    if (pos > filled) {
      // The filter needs more bytes than there are. Only at the end of the
      // input can that be a short final block.
      if (!inputEnded || pos > _workSize + kTailRoom)
        return E_FAIL;
      if (!_encoding)
        return S_FALSE;
      std::memset(_work + filled, 0, pos - filled);
      filled = pos;
      if (_filter->Filter(_work, pos) != pos)
        return E_FAIL;
    }
    if (filled == 0)
      return S_OK;
    // A filter that converts nothing leaves the bytes as they are: the tail
    // of the stream that is too short to hold an instruction.
    UInt64 size = pos != 0 ? pos : filled;
    if (outSize && size > *outSize - written)
      size = *outSize - written;
    RETURN_IF_NOT_OK(WriteFully(out, _work, size));
    written += size;
    if (pos == 0)
      return S_OK;
    if (progress)
      RETURN_IF_NOT_OK(progress->ReportSizes(&written, &written));
    std::memmove(_work, _work + pos, filled - pos);
    pos = filled - pos;
  }
  return S_OK;
}

HRESULT CFilterAdaptor::StartStream(const UInt64 *outSize) {
  _fillEnd = _readyStart = _readyCount = 0;
  _hasOutLimit = outSize != nullptr;
  _outLimit = outSize ? *outSize : 0;
  _deliveredTotal = 0;
  return InitAndAllocate();
}

HRESULT CFilterAdaptor::SetOutputSize(const UInt64 *outSize) { return StartStream(outSize); }

HRESULT CFilterAdaptor::PrepareEncode() { return StartStream(nullptr); }

HRESULT CFilterAdaptor::AttachInput(IByteReader *in) {
  _source = in;
  return S_OK;
}

HRESULT CFilterAdaptor::DetachInput() {
  _source.Release();
  return S_OK;
}

HRESULT CFilterAdaptor::AttachOutput(IByteWriter *out) {
  _sink = out;
  return S_OK;
}

HRESULT CFilterAdaptor::DetachOutput() {
  _sink.Release();
  return S_OK;
}

UInt32 CFilterAdaptor::CutToLimit(UInt32 size) const {
  if (_hasOutLimit) {
    const UInt64 rest = _outLimit - _deliveredTotal;
    if (size > rest)
      size = (UInt32)rest;
  }
  return size;
}

void CFilterAdaptor::DropDelivered() {
  if (_readyStart == 0)
    return;
  std::memmove(_work, _work + _readyStart, _fillEnd - _readyStart);
  _fillEnd -= _readyStart;
  _readyStart = 0;
}

HRESULT CFilterAdaptor::ConvertShortTail(UInt32 needed) {
  // A failure leaves nothing waiting, so a later call never hands out bytes
  // beyond what the buffer holds.
  _readyCount = 0;
  if (needed > _workSize)
    return E_FAIL;
  if (!_encoding)
    return S_FALSE;
  std::memset(_work + _fillEnd, 0, needed - _fillEnd);
  _fillEnd = needed;
  const UInt32 converted = _filter->Filter(_work, _fillEnd);
  if (converted != _fillEnd)
    return E_FAIL;
  _readyCount = converted;
  return S_OK;
}

HRESULT CFilterAdaptor::Flush() {
  while (_readyCount != 0) {
    const UInt32 num = CutToLimit(_readyCount);
    if (num == 0)
      return S_WRITE_CUT;
    if (!_sink)
      return E_FAIL;
    UInt32 done = 0;
    const HRESULT result = _sink->Write(_work + _readyStart, num, &done);
    if (done == 0)
      return FAILED(result) ? result : E_FAIL;
    if (done > num)
      return E_FAIL;  // a writer that claims more than it was offered
    _readyStart += done;
    _deliveredTotal += done;
    _readyCount -= done;
    if (FAILED(result))
      return result;
  }
  DropDelivered();
  return S_OK;
}

HRESULT CFilterAdaptor::Write(const void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  if (!_work)
    return E_FAIL;  // no stream was started (SetOutputSize or PrepareEncode)
  const auto *in = static_cast<const Byte *>(data);
  while (size != 0) {
    // Anything but S_OK ends the call: an error, or S_WRITE_CUT at the limit.
    RETURN_IF_NOT_OK(Flush());
    if (_fillEnd != _workSize) {
      UInt32 n = _workSize - _fillEnd;
      if (n > size)
        n = size;
      std::memcpy(_work + _fillEnd, in, n);
      if (processed)
        *processed += n;
      _fillEnd += n;
      in += n;
      size -= n;
      if (_fillEnd != _workSize)
        continue;
    }
    _readyCount = _filter->Filter(_work, _fillEnd);
    if (_readyCount == 0)
      return S_OK;
    if (_readyCount > _fillEnd) {
      _readyCount = 0;
      return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT CFilterAdaptor::FinishOutput() {
  if (!_work)
    return E_FAIL;
  for (;;) {
    RETURN_IF_NOT_OK(Flush());
    if (_fillEnd == 0)
      break;
    _readyCount = _filter->Filter(_work, _fillEnd);
    if (_readyCount == 0)
      _readyCount = _fillEnd;  // the tail passes unconverted
    else if (_readyCount > _fillEnd)
      RETURN_IF_NOT_OK(ConvertShortTail(_readyCount));
  }
  if (!_sink)
    return S_OK;
  CRef<IWriterFinish> finish;
  if (finish.QueryFrom(_sink.Get()) == S_OK && finish)
    return finish->FinishOutput();
  return S_OK;
}

HRESULT CFilterAdaptor::Read(void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  if (size == 0)
    return S_OK;
  if (!_work)
    return E_FAIL;
  while (_readyCount == 0) {
    DropDelivered();
    if (!_source)
      return E_FAIL;
    UInt64 got = _workSize - _fillEnd;
    const HRESULT readResult = ReadFully(_source, _work + _fillEnd, &got);
    _fillEnd += (UInt32)got;
    RETURN_IF_NOT_OK(readResult);
    _readyCount = _filter->Filter(_work, _fillEnd);
    if (_readyCount == 0) {
      if (_fillEnd == 0)
        return S_OK;  // end of data
      _readyCount = _fillEnd;  // the tail passes unconverted
    } else if (_readyCount > _fillEnd) {
      RETURN_IF_NOT_OK(ConvertShortTail(_readyCount));
    }
  }
  const UInt32 n = CutToLimit(size < _readyCount ? size : _readyCount);
  std::memcpy(data, _work + _readyStart, n);
  _readyStart += n;
  _readyCount -= n;
  _deliveredTotal += n;
  if (processed)
    *processed = n;
  return S_OK;
}

HRESULT CFilterAdaptor::SetInputBufferSize(UInt32 /*streamIndex*/, UInt32 size) {
  _inputBufferWanted = size;
  return S_OK;
}

HRESULT CFilterAdaptor::SetOutputBufferSize(UInt32 /*streamIndex*/, UInt32 size) {
  _outputBufferWanted = size;
  return S_OK;
}

HRESULT CFilterAdaptor::SetDecoderProps(const Byte *data, UInt32 size) {
  if (!_filterProps)
    return E_NOTIMPL;
  return _filterProps->SetDecoderProps(data, size);
}
