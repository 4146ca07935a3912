// LZMA and LZMA2 for the real-graph tests: packing with liblzma's raw
// encoders, and a small stand-in decoder coder on liblzma's raw decoder
// that behaves as the mixer expects of a decompressor (sizes, finish mode,
// processed input size, progress).
#pragma once

#include <lzma.h>

#include <string>
#include <vector>

#include "common/coder_interfaces.h"

enum class LzmaKind { kLzma, kLzma2 };

struct PackedStream {
  std::string data;
  std::vector<Byte> props;  // the coder properties a 7z folder would store
};

// `preFilter` (LZMA_VLI_UNKNOWN for none) runs before the compressor, as a
// 7z folder's filter coder undoes it after decompression.
PackedStream LzmaPack(const std::string &data, LzmaKind kind, lzma_vli preFilter = LZMA_VLI_UNKNOWN,
                      UInt32 deltaDistance = 0);

class CLiblzmaDecoder : public IStreamCoder, public IInSizeReport, public IFinishModeSink, public IBufSizeSink {
 public:
  CLiblzmaDecoder(LzmaKind kind, std::vector<Byte> props) : _kind(kind), _props(std::move(props)) {}
  COMPONENT_ANSWERS(IStreamCoder, IInSizeReport, IFinishModeSink, IBufSizeSink)

  HRESULT Code(IByteReader *in, IByteWriter *out, const UInt64 *inSize, const UInt64 *outSize,
               IRatioProgress *progress) override;
  HRESULT GetProcessedInSize(UInt64 *value) override {
    *value = _processedIn;
    return S_OK;
  }
  HRESULT SetExactFinish(UInt32 finish) override {
    _finish = finish != 0;
    return S_OK;
  }
  HRESULT SetInputBufferSize(UInt32, UInt32 size) override {
    _inBufferSize = size;
    return S_OK;
  }
  HRESULT SetOutputBufferSize(UInt32, UInt32 size) override {
    _outBufferSize = size;
    return S_OK;
  }
  UInt32 _inBufferSize = 1 << 16, _outBufferSize = 1 << 16;

 private:
  LzmaKind _kind;
  std::vector<Byte> _props;
  bool _finish = false;
  UInt64 _processedIn = 0;
};
