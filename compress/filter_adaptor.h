// CFilterAdaptor: turns an in-place buffer filter (branch converters, Delta)
// into a coder, so that everything coder creation hands out can be driven
// through IStreamCoder. Besides Code it offers a pull mode (Read filters what
// it reads from an attached input) and a push mode (Write filters what it is
// given before passing it to an attached output).
//
// One page-allocated working buffer of min(input wanted, output wanted)
// bytes, rounded down to whole 4 KiB pages and at least one page: 1 MiB by
// default, smaller when the mixer asks for smaller bond buffers. Data is
// filtered in place and written straight from that buffer; only the few
// bytes a filter could not convert yet (an instruction cut by the buffer end)
// are moved to the front between blocks; Code keeps one spare page behind
// the buffer for them so that it always reads whole blocks.
#pragma once

#include "common/coder_interfaces.h"
#include "common/component.h"

class CFilterAdaptor final : public IStreamCoder,
                             public IOutSizeSink,
                             public IEncoderInit,
                             public IInStreamSink,
                             public IByteReader,
                             public IOutStreamSink,
                             public IByteWriter,
                             public IWriterFinish,
                             public IBufSizeSink,
                             public IDecoderPropsSink {
 public:
  static constexpr UInt32 kDefaultBufferSize = 0x100000;
  static constexpr UInt32 kBufferGranule = 4096;
  // Spare room behind the working buffer for the unconverted tail that Code
  // keeps between blocks (a filter leaves at most a few bytes).
  static constexpr UInt32 kTailRoom = 4096;

  // `encoding` false for decoder filters; when true, a short final block is
  // filled up with zero bytes instead of being reported as truncated.
  explicit CFilterAdaptor(bool encoding) : _encoding(encoding) {}
  ~CFilterAdaptor();

  // Takes its own reference to the wrapped filter; set once by coder creation.
  void SetFilter(IBufferFilter *filter) { _filter = filter; }

  // IDecoderPropsSink is answered only when the wrapped filter answers it,
  // which the generic answer list cannot express: written by hand.
  HRESULT QueryInterface(REFIID iid, void **out) override;
  COMPONENT_REFCOUNT

  // IStreamCoder; inSize is not used.
  HRESULT Code(IByteReader *in, IByteWriter *out, const UInt64 *inSize, const UInt64 *outSize,
               IRatioProgress *progress) override;
  // IOutSizeSink: starts a pull or push stream, limited to *outSize if given.
  HRESULT SetOutputSize(const UInt64 *outSize) override;
  // IEncoderInit: starts a pull or push stream without a limit.
  HRESULT PrepareEncode() override;
  // IInStreamSink / IByteReader: pull mode.
  HRESULT AttachInput(IByteReader *in) override;
  HRESULT DetachInput() override;
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override;
  // IOutStreamSink / IByteWriter / IWriterFinish: push mode.
  HRESULT AttachOutput(IByteWriter *out) override;
  HRESULT DetachOutput() override;
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override;
  HRESULT FinishOutput() override;
  // IBufSizeSink: the stream index is ignored; takes effect at the next
  // allocation.
  HRESULT SetInputBufferSize(UInt32 streamIndex, UInt32 size) override;
  HRESULT SetOutputBufferSize(UInt32 streamIndex, UInt32 size) override;
  // IDecoderPropsSink: forwarded to the filter.
  HRESULT SetDecoderProps(const Byte *data, UInt32 size) override;

  // For tests and the mixer's bookkeeping.
  UInt32 WorkSize() const { return _workSize; }
  IBufferFilter *Filter() const { return _filter; }
  bool IsEncoding() const { return _encoding; }

 private:
  HRESULT InitAndAllocate();
  HRESULT StartStream(const UInt64 *outSize);
  // Push mode: writes the converted bytes waiting in Work to Sink.
  HRESULT Flush();
  // Moves the bytes after ReadyStart to the front of Work.
  void DropDelivered();
  // The filter asked for `needed` bytes where only FillEnd are held (pull
  // and push modes): fills up with zeros when encoding, else the data was cut.
  HRESULT ConvertShortTail(UInt32 needed);
  // Bytes that may still be delivered before the output limit.
  UInt32 CutToLimit(UInt32 size) const;

  Byte *_work = nullptr;
  UInt32 _workSize = 0;
  UInt32 _inputBufferWanted = kDefaultBufferSize;
  UInt32 _outputBufferWanted = kDefaultBufferSize;
  const bool _encoding;

  bool _hasOutLimit = false;
  UInt64 _outLimit = 0;
  UInt64 _deliveredTotal = 0;

  CRef<IByteReader> _source;
  CRef<IByteWriter> _sink;

  // Pull and push modes: ReadyStart + ReadyCount <= FillEnd <= WorkSize.
  // Bytes [ReadyStart, ReadyStart + ReadyCount) are converted and waiting;
  // bytes from there to FillEnd are not converted yet.
  UInt32 _fillEnd = 0;
  UInt32 _readyStart = 0;
  UInt32 _readyCount = 0;

  CRef<IDecoderPropsSink> _filterProps;
  CRef<IBufferFilter> _filter;
};
