// CLzma2Decoder: the coder for the 7z method LZMA2 (0x21). It hands each
// whole stream to our LZMA2 stream decoder (lzma2_dec_mt.h) through the
// callback adapters, with a thread count that the dictionary size and the
// memory budget allow. Once a stream could not be decoded in parallel, the
// object stays single-threaded (MayUseThreads only falls).
#pragma once

#include <cstdint>

#include "common/coder_interfaces.h"
#include "compress/lzma2_dec_mt.h"
#include "compress/lzma2_settings.h"

namespace NCompress {

class CLzma2Decoder : public IStreamCoder,
                      public IDecoderPropsSink,
                      public IFinishModeSink,
                      public IInSizeReport,
                      public IBufSizeSink,
                      public IThreadCountSink,
                      public IMemLimitSink {
 public:
  CLzma2Decoder() = default;
  virtual ~CLzma2Decoder();

  COMPONENT_ANSWERS(IStreamCoder, IDecoderPropsSink, IFinishModeSink, IInSizeReport, IBufSizeSink,
                    IThreadCountSink, IMemLimitSink)

  HRESULT Code(IByteReader *in, IByteWriter *out, const uint64_t *inSize, const uint64_t *outSize,
               IRatioProgress *progress) override;
  HRESULT SetDecoderProps(const uint8_t *data, uint32_t size) override;
  HRESULT SetExactFinish(uint32_t finish) override;
  HRESULT GetProcessedInSize(uint64_t *value) override;
  HRESULT SetInputBufferSize(uint32_t index, uint32_t size) override;
  HRESULT SetOutputBufferSize(uint32_t index, uint32_t size) override;
  HRESULT SetThreadCount(uint32_t count) override;
  HRESULT SetMemoryLimit(uint64_t bytes) override;

  // The settings Code would use now (thread count, block limits).
  CLzma2DecSettings MakeSettings() const;

 private:
  CLzma2DecMt *Handle = nullptr;
  uint64_t InUsed = 0;
  uint8_t Prop = 255;
  uint32_t ExactFinish = 0;
  uint32_t InputBufferWanted = 0x100000;
  uint32_t OutChunk = 0x100000;
  uint32_t MayUseThreads = 1;
  uint32_t ThreadsWanted = 1;
  uint64_t MemoryBudget = 0x80000000;
};

}  // namespace NCompress
