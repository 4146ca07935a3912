// Fuzz target for CLzma2Decoder, single- and multi-threaded. Input: 1 mode
// byte (bit 0 finish mode, bit 1 output size given, bit 2 two threads,
// bits 3-7 read size), 2 bytes output size, 1 property byte, then the stream.
#include <cstdint>

#include "compress/lzma2_decoder.h"
#include "fuzz/fuzz_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const uint8_t mode = data[0];
  const uint64_t outSize = uint64_t(data[1]) << 8 | data[2];
  // Dictionaries up to 1 MiB (property 16) keep each run small.
  const uint8_t prop = data[3] % 17;
  auto *dec = new NCompress::CLzma2Decoder;
  dec->AddRef();
  dec->SetDecoderProps(&prop, 1);
  dec->SetExactFinish(mode & 1);
  dec->SetThreadCount((mode & 4) ? 2 : 1);
  dec->SetInputBufferSize(0, 4096);
  dec->SetOutputBufferSize(0, 4096);
  NFuzz::CMemReader in(data + 4, size - 4, 1 + (mode >> 3) * 61);
  NFuzz::CBoundedWriter out;
  const uint64_t inSize = size - 4;
  dec->Code(&in, &out, &inSize, (mode & 2) ? &outSize : nullptr, nullptr);
  dec->Release();
  return 0;
}
