// CPassThroughCoder: the 7z method Copy. It moves bytes unchanged from its
// input to its output in 128 KiB blocks, stopping at the output size when
// one is given; it can also be read from directly (pull mode).
#pragma once

#include "common/coder_interfaces.h"

class CPassThroughCoder : public IStreamCoder, public IInStreamSink, public IByteReader, public IFinishModeSink,
                          public IInSizeReport {
 public:
  CPassThroughCoder() = default;
  virtual ~CPassThroughCoder();
  COMPONENT_ANSWERS(IStreamCoder, IInStreamSink, IByteReader, IFinishModeSink, IInSizeReport)

  HRESULT Code(IByteReader *in, IByteWriter *out, const UInt64 *inSize, const UInt64 *outSize,
               IRatioProgress *progress) override;
  HRESULT AttachInput(IByteReader *in) override;
  HRESULT DetachInput() override;
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override;
  HRESULT SetExactFinish(UInt32 finish) override;
  HRESULT GetProcessedInSize(UInt64 *value) override;

  static constexpr UInt32 kBlockSize = 0x20000;

 private:
  Byte *_block = nullptr;  // page-allocated on first use
  CRef<IByteReader> _source;
  UInt64 _copiedTotal = 0;
};
