// libFuzzer target for CBcj2Decoder: arbitrary streams through Code (with
// readers that return small pieces, so every refill path runs) and through
// the pull mode. Neither may crash or overrun; when both succeed they must
// agree.
//
// Input: bytes 0..1 the output size, bytes 2..7 the sizes of streams 0..2
// (the range-coder stream gets the rest), byte 8: bits 0..3 the read size
// - 1, bit 7 exact finish. The layout matches the bcj2_core target's, so the
// seeds serve both.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compress/bcj2/bcj2_decoder.h"

namespace {

using Bytes = std::vector<Byte>;

class CPieceReader : public IByteReader {
 public:
  CPieceReader(const Bytes &data, UInt32 piece) : _data(data), _piece(piece) {}
  virtual ~CPieceReader() = default;
  COMPONENT_ANSWERS(IByteReader)
  HRESULT Read(void *out, UInt32 size, UInt32 *processed) override {
    size_t n = _data.size() - _at;
    if (n > size)
      n = size;
    if (n > _piece)
      n = _piece;
    if (n != 0)
      std::memcpy(out, _data.data() + _at, n);
    _at += n;
    if (processed)
      *processed = (UInt32)n;
    return S_OK;
  }

 private:
  const Bytes &_data;
  UInt32 _piece;
  size_t _at = 0;
};

class CCollector : public IByteWriter {
 public:
  virtual ~CCollector() = default;
  COMPONENT_ANSWERS(IByteWriter)
  HRESULT Write(const void *in, UInt32 size, UInt32 *processed) override {
    const Byte *p = static_cast<const Byte *>(in);
    data.insert(data.end(), p, p + size);
    if (processed)
      *processed = size;
    return S_OK;
  }
  Bytes data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 9)
    return 0;
  const UInt64 outSize = data[0] | (data[1] << 8);
  Bytes streams[4];
  size_t at = 9;
  for (int s = 0; s < 3; ++s) {
    size_t n = data[2 + 2 * s] | (data[3 + 2 * s] << 8);
    if (n > size - at)
      n = size - at;
    streams[s].assign(data + at, data + at + n);
    at += n;
  }
  streams[3].assign(data + at, data + size);
  const UInt32 piece = (data[8] & 15) + 1;
  const bool exact = (data[8] & 0x80) != 0;

  // Code, with small buffers so that refills and held-back bytes happen.
  CRef<CBcj2Decoder> decoder(new CBcj2Decoder());
  decoder->SetExactFinish(exact ? 1 : 0);
  for (UInt32 s = 0; s < 4; ++s)
    decoder->SetInputBufferSize(s, piece + 3);
  decoder->SetOutputBufferSize(0, piece * 7);
  CRef<CPieceReader> readers[4];
  IByteReader *in[4];
  UInt64 sizes[4];
  const UInt64 *sizePtrs[4];
  for (int s = 0; s < 4; ++s) {
    readers[s] = new CPieceReader(streams[s], piece);
    in[s] = readers[s];
    sizes[s] = streams[s].size();
    sizePtrs[s] = &sizes[s];
  }
  CRef<CCollector> writer(new CCollector());
  IByteWriter *out[1] = {writer};
  const UInt64 *outSizes[1] = {&outSize};
  const HRESULT codeResult = decoder->Code(in, sizePtrs, 4, out, outSizes, 1, nullptr);
  if (writer->data.size() > outSize)
    std::abort();
  for (UInt32 s = 0; s < 4; ++s) {
    UInt64 processed = 0;
    decoder->GetProcessedInSizeAt(s, &processed);
    if (processed > sizes[s])
      std::abort();
  }

  // The pull mode on a second object.
  CRef<CBcj2Decoder> puller(new CBcj2Decoder());
  puller->SetExactFinish(exact ? 1 : 0);
  for (UInt32 s = 0; s < 4; ++s) {
    CRef<CPieceReader> reader(new CPieceReader(streams[s], piece));
    puller->AttachInputAt(s, reader);
  }
  if (puller->SetOutputSize(&outSize) != S_OK)
    return 0;
  Bytes pulled;
  HRESULT pullResult = S_OK;
  for (int guard = 0; guard < 100000; ++guard) {
    Byte buf[37];
    UInt32 n = 0;
    pullResult = puller->Read(buf, sizeof(buf), &n);
    pulled.insert(pulled.end(), buf, buf + n);
    if (pullResult != S_OK || n == 0)
      break;
  }
  if (codeResult == S_OK && pullResult == S_OK && pulled != writer->data)
    std::abort();
  return 0;
}
