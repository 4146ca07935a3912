// CBcj2Decoder: the 7z method BCJ2 as a coder with four inputs (main, call,
// jump, range coder) and one output. It keeps one page-allocated buffer per
// stream, refills an input when the decoder core asks for it, and writes the
// output whenever its buffer is full. It can also be read from directly
// (pull mode) after its inputs were attached and an output size set.
#pragma once

#include "common/coder_interfaces.h"
#include "compress/bcj2/bcj2_decoder_core.h"

class CBcj2Decoder : public IMultiStreamCoder, public IFinishModeSink, public IInSizeReport2,
                     public IInStreamSink2, public IByteReader, public IOutSizeSink, public IBufSizeSink {
 public:
  CBcj2Decoder();
  virtual ~CBcj2Decoder();
  COMPONENT_ANSWERS(IMultiStreamCoder, IFinishModeSink, IInSizeReport2, IInStreamSink2, IByteReader, IOutSizeSink,
                    IBufSizeSink)

  HRESULT Code(IByteReader *const *inStreams, const UInt64 *const *inSizes, UInt32 numIn,
               IByteWriter *const *outStreams, const UInt64 *const *outSizes, UInt32 numOut,
               IRatioProgress *progress) override;
  HRESULT SetExactFinish(UInt32 finish) override;
  HRESULT GetProcessedInSizeAt(UInt32 streamIndex, UInt64 *value) override;
  HRESULT AttachInputAt(UInt32 streamIndex, IByteReader *in) override;
  HRESULT DetachInputAt(UInt32 streamIndex) override;
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override;
  HRESULT SetOutputSize(const UInt64 *outSize) override;
  HRESULT SetInputBufferSize(UInt32 streamIndex, UInt32 size) override;
  HRESULT SetOutputBufferSize(UInt32 streamIndex, UInt32 size) override;

  static constexpr UInt32 kNumInputs = kBcj2NumInputs;
  static constexpr UInt32 kOutIndex = kBcj2NumInputs;  // the output's slot in the buffer arrays
  static constexpr UInt32 kDefaultBufferSize = 0x40000;
  static constexpr UInt64 kProgressStep = 0x400000;

 private:
  HRESULT AllocateBuffers(UInt32 count);
  void InitStreams();
  // Refills input s; false when the decoding loop must end (res says why).
  bool Refill(UInt32 s, IByteReader *reader, HRESULT *res);
  UInt64 UnreadBytes(UInt32 s) const;
  UInt64 ProcessedIn(UInt32 s) const { return _inputTotals[s] - UnreadBytes(s); }
  // The checks of an exact end, once the output is complete.
  HRESULT CheckExactEnd(IByteReader *rangeCoderInput, const UInt64 *const *inSizes);

  Byte *_buffers[kNumInputs + 1] = {};
  UInt32 _bufferSizesNow[kNumInputs + 1] = {};
  UInt32 _bufferSizesWanted[kNumInputs + 1];
  // Bytes (0-3) of the call or jump stream past its limit, kept for the
  // next refill because a target is only taken whole.
  UInt32 _heldBackBytes[kNumInputs] = {};
  UInt64 _inputTotals[kNumInputs] = {};
  HRESULT _lastReadResult[kNumInputs] = {};
  CRef<IByteReader> _inputs[kNumInputs];  // pull mode
  bool _exactFinish = false;
  bool _hasOutSize = false;  // pull mode
  UInt64 _outLimit = 0;      // pull mode
  UInt64 _outMadePull = 0;   // pull mode
  CBcj2Dec _dec;
};
