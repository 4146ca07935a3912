// CLzmaDecoder: the coder for the 7z method LZMA (0x030101). It runs its own
// read / decode / write loop over the LZMA engine (lzma_engine.h): input is
// read in InputBufferWanted blocks, output is written every OutChunk bytes,
// and the engine's statuses decide where a stream may end. One object decodes
// any number of streams in a row with the same properties.
#pragma once

#include <cstdint>

#include "common/coder_interfaces.h"
#include "compress/lzma_engine.h"

namespace NCompress {

class CLzmaDecoder : public IStreamCoder,
                     public IDecoderPropsSink,
                     public IFinishModeSink,
                     public IInSizeReport,
                     public IBufSizeSink {
 public:
  CLzmaDecoder() = default;
  virtual ~CLzmaDecoder();

  COMPONENT_ANSWERS(IStreamCoder, IDecoderPropsSink, IFinishModeSink, IInSizeReport, IBufSizeSink)

  HRESULT Code(IByteReader *in, IByteWriter *out, const uint64_t *inSize, const uint64_t *outSize,
               IRatioProgress *progress) override;
  HRESULT SetDecoderProps(const uint8_t *data, uint32_t size) override;
  HRESULT SetExactFinish(uint32_t finish) override;
  HRESULT GetProcessedInSize(uint64_t *value) override;
  HRESULT SetInputBufferSize(uint32_t index, uint32_t size) override;
  HRESULT SetOutputBufferSize(uint32_t index, uint32_t size) override;

 private:
  HRESULT SetOutSize(const uint64_t *outSize);
  HRESULT DecodeLoop(IByteReader *in, IByteWriter *out, IRatioProgress *progress);

  uint8_t *InputBuffer = nullptr;
  uint32_t InputNext = 0;
  uint32_t InputEnd = 0;
  ELzmaStatus LastStatus = ELzmaStatus::kNotSpecified;
  bool MustFinish = false;
  bool HasProps = false;
  bool HasOutSize = false;
  uint64_t OutputLimit = 0;
  uint64_t InUsed = 0;
  uint64_t OutMade = 0;
  uint32_t OutChunk = 0x100000;
  uint32_t InputBufferSize = 0;
  uint32_t InputBufferWanted = 0x100000;
  CLzmaEngine State;
  // liblzma decodes into our buffer (not into a dictionary we own), so the
  // output is collected here and written every OutChunk bytes.
  uint8_t *OutputBuffer = nullptr;
  uint32_t OutputBufferSize = 0;
};

}  // namespace NCompress
