// Group 04: coder interfaces. Operations are listed in slot order.
#pragma once

#include "common/stream_interfaces.h"

DECLARE_INTERFACE_ID(IRatioProgress, 0x04, 0x04)
struct IRatioProgress : public IUnknown {
  // Both sizes optional.
  virtual HRESULT ReportSizes(const UInt64 *inSize, const UInt64 *outSize) = 0;
};

// In the benchmarks, callers pass the expected decoded size as outSize and either leave inSize
// null or set it to the packed size.
DECLARE_INTERFACE_ID(IStreamCoder, 0x04, 0x05)
struct IStreamCoder : public IUnknown {
  // Sizes and progress optional.
  virtual HRESULT Code(IByteReader *in, IByteWriter *out, const UInt64 *inSize, const UInt64 *outSize,
                       IRatioProgress *progress) = 0;
};

DECLARE_INTERFACE_ID(IMultiStreamCoder, 0x04, 0x18)
struct IMultiStreamCoder : public IUnknown {
  // inStreams and inSizes hold numIn entries each, and outStreams and outSizes hold numOut entries
  // each.
  virtual HRESULT Code(IByteReader *const *inStreams, const UInt64 *const *inSizes, UInt32 numIn,
                       IByteWriter *const *outStreams, const UInt64 *const *outSizes, UInt32 numOut,
                       IRatioProgress *progress) = 0;
};

DECLARE_INTERFACE_ID(IDecoderPropsSink, 0x04, 0x22)
struct IDecoderPropsSink : public IUnknown {
  // As the benchmarks use it, LZMA takes five bytes (a settings byte, then the dictionary size)
  // and LZMA2 takes one dictionary-code byte.
  virtual HRESULT SetDecoderProps(const Byte *data, UInt32 size) = 0;
};

DECLARE_INTERFACE_ID(IInSizeReport, 0x04, 0x24)
struct IInSizeReport : public IUnknown {
  virtual HRESULT GetProcessedInSize(UInt64 *value) = 0;
};

DECLARE_INTERFACE_ID(IThreadCountSink, 0x04, 0x25)
struct IThreadCountSink : public IUnknown {
  // The mixer benchmark passes 1 here to keep LZMA2 decoding on the calling thread.
  virtual HRESULT SetThreadCount(UInt32 count) = 0;
};

DECLARE_INTERFACE_ID(IFinishModeSink, 0x04, 0x26)
struct IFinishModeSink : public IUnknown {
  // Nonzero: the coder must end exactly at the end of its data.
  virtual HRESULT SetExactFinish(UInt32 finish) = 0;
};

DECLARE_INTERFACE_ID(IInSizeReport2, 0x04, 0x27)
struct IInSizeReport2 : public IUnknown {
  // Per-stream form of GetProcessedInSize, for coders with more than one input.
  virtual HRESULT GetProcessedInSizeAt(UInt32 streamIndex, UInt64 *value) = 0;
};

DECLARE_INTERFACE_ID(IMemLimitSink, 0x04, 0x28)
struct IMemLimitSink : public IUnknown {
  // The limit is in bytes; the LZMA benchmark converts its MiB argument before calling.
  virtual HRESULT SetMemoryLimit(UInt64 bytes) = 0;
};

DECLARE_INTERFACE_ID(IInStreamSink, 0x04, 0x31)
struct IInStreamSink : public IUnknown {
  virtual HRESULT AttachInput(IByteReader *in) = 0;
  virtual HRESULT DetachInput() = 0;
};

DECLARE_INTERFACE_ID(IOutStreamSink, 0x04, 0x32)
struct IOutStreamSink : public IUnknown {
  virtual HRESULT AttachOutput(IByteWriter *out) = 0;
  virtual HRESULT DetachOutput() = 0;
};

DECLARE_INTERFACE_ID(IOutSizeSink, 0x04, 0x34)
struct IOutSizeSink : public IUnknown {
  // outSize optional.
  virtual HRESULT SetOutputSize(const UInt64 *outSize) = 0;
};

DECLARE_INTERFACE_ID(IBufSizeSink, 0x04, 0x35)
struct IBufSizeSink : public IUnknown {
  virtual HRESULT SetInputBufferSize(UInt32 streamIndex, UInt32 size) = 0;
  // streamIndex selects the output. The benchmark passes 0x80000 (512 KiB) on stream 0 to match
  // the step the mixer gives a coder on a bond.
  virtual HRESULT SetOutputBufferSize(UInt32 streamIndex, UInt32 size) = 0;
};

DECLARE_INTERFACE_ID(IEncoderInit, 0x04, 0x36)
struct IEncoderInit : public IUnknown {
  virtual HRESULT PrepareEncode() = 0;
};

DECLARE_INTERFACE_ID(IInStreamSink2, 0x04, 0x37)
struct IInStreamSink2 : public IUnknown {
  virtual HRESULT AttachInputAt(UInt32 streamIndex, IByteReader *in) = 0;
  virtual HRESULT DetachInputAt(UInt32 streamIndex) = 0;
};

DECLARE_INTERFACE_ID(IBufferFilter, 0x04, 0x40)
struct IBufferFilter : public IUnknown {
  // Filter can return fewer bytes than it was given, so the unconverted tail has to be offered
  // again together with the data that follows.
  virtual HRESULT Init() = 0;
  // Converts in place; returns the count of bytes converted, which may be
  // less than size when an instruction may continue past the end.
  virtual UInt32 Filter(Byte *data, UInt32 size) = 0;
};
