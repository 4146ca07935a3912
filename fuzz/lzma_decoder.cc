// Fuzz target for CLzmaDecoder. Input: 1 mode byte (bit 0 finish mode,
// bit 1 output size given, bits 2-7 read size), 2 bytes output size,
// 5 property bytes (dictionary capped to keep runs fast), then the stream.
#include <cstdint>

#include "compress/lzma_decoder.h"
#include "fuzz/fuzz_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 8) return 0;
  const uint8_t mode = data[0];
  const uint64_t outSize = uint64_t(data[1]) << 8 | data[2];
  uint8_t props[5] = {data[3], data[4], data[5], data[6], 0};
  auto *dec = new NCompress::CLzmaDecoder;
  dec->AddRef();
  dec->SetInputBufferSize(0, 1 + (mode >> 2) * 97);
  dec->SetOutputBufferSize(0, 4096);
  if (dec->SetDecoderProps(props, 5) == S_OK) {
    dec->SetExactFinish(mode & 1);
    NFuzz::CMemReader in(data + 8, size - 8, 1 + (mode >> 2) * 31);
    NFuzz::CBoundedWriter out;
    const uint64_t inSize = size - 8;
    for (int round = 0; round < 2; round++) {  // the object must be reusable
      in.Pos = 0;
      dec->Code(&in, &out, &inSize, (mode & 2) ? &outSize : nullptr, nullptr);
    }
  }
  dec->Release();
  return 0;
}
