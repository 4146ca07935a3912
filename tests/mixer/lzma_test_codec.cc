#include "mixer/lzma_test_codec.h"

#include <cstring>

#include "common/stream_utils.h"

namespace {

constexpr UInt32 kDictSize = 1 << 20;
constexpr Byte kLzma2DictProp = 16;  // (2 | 0) << (16 / 2 + 11) = 1 MiB

}  // namespace

PackedStream LzmaPack(const std::string &data, LzmaKind kind, lzma_vli preFilter, UInt32 deltaDistance) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 1);  // fast: tests need valid streams, not small ones
  options.dict_size = kDictSize;
  lzma_options_delta delta{};
  delta.type = LZMA_DELTA_TYPE_BYTE;
  delta.dist = deltaDistance;
  lzma_filter filters[3];
  int n = 0;
  if (preFilter != LZMA_VLI_UNKNOWN)
    filters[n++] = {preFilter, preFilter == LZMA_FILTER_DELTA ? &delta : nullptr};
  filters[n++] = {kind == LzmaKind::kLzma ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, &options};
  filters[n] = {LZMA_VLI_UNKNOWN, nullptr};

  PackedStream packed;
  packed.data.resize(data.size() + data.size() / 2 + 4096);
  size_t written = 0;
  if (lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t *>(data.data()), data.size(),
                             reinterpret_cast<uint8_t *>(&packed.data[0]), &written, packed.data.size()) != LZMA_OK)
    return {};
  packed.data.resize(written);
  if (kind == LzmaKind::kLzma) {
    packed.props.push_back((Byte)((options.pb * 5 + options.lp) * 9 + options.lc));
    for (int i = 0; i < 4; i++)
      packed.props.push_back((Byte)(kDictSize >> (8 * i)));
  } else {
    packed.props.push_back(kLzma2DictProp);
  }
  return packed;
}

HRESULT CLiblzmaDecoder::Code(IByteReader *in, IByteWriter *out, const UInt64 *inSize, const UInt64 *outSize,
                              IRatioProgress *progress) {
  _processedIn = 0;
  lzma_options_lzma options{};
  lzma_filter filters[2];
  if (_kind == LzmaKind::kLzma) {
    if (_props.size() != 5 || !outSize)
      return E_NOTIMPL;
    UInt32 d = _props[0];  // (pb * 5 + lp) * 9 + lc
    options.lc = d % 9;
    d /= 9;
    options.lp = d % 5;
    options.pb = d / 5;
    options.dict_size = kDictSize;
    // Known size, with an end marker allowed after it: what a 7z LZMA coder
    // must accept.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options.ext_size_low = (uint32_t)*outSize;
    options.ext_size_high = (uint32_t)(*outSize >> 32);
    filters[0] = {LZMA_FILTER_LZMA1EXT, &options};
  } else {
    options.dict_size = kDictSize;
    filters[0] = {LZMA_FILTER_LZMA2, &options};
  }
  filters[1] = {LZMA_VLI_UNKNOWN, nullptr};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&strm, filters) != LZMA_OK)
    return E_FAIL;
  std::vector<Byte> inBuf(_inBufferSize), outBuf(_outBufferSize);
  UInt64 readTotal = 0, outTotal = 0;
  HRESULT result = S_OK;
  bool inputEnded = false;
  for (;;) {
    if (strm.avail_in == 0 && !inputEnded) {
      UInt32 want = (UInt32)inBuf.size();
      if (inSize && *inSize - readTotal < want)
        want = (UInt32)(*inSize - readTotal);
      UInt32 got = 0;
      result = want ? in->Read(inBuf.data(), want, &got) : S_OK;
      if (result != S_OK)
        break;
      inputEnded = got == 0;
      readTotal += got;
      strm.next_in = inBuf.data();
      strm.avail_in = got;
    }
    strm.next_out = outBuf.data();
    strm.avail_out = outBuf.size();
    const lzma_ret ret = lzma_code(&strm, LZMA_RUN);
    const size_t made = outBuf.size() - strm.avail_out;
    if (made) {
      if (outSize && outTotal + made > *outSize) {
        result = S_FALSE;
        break;
      }
      result = WriteFully(out, outBuf.data(), (UInt32)made);
      if (result != S_OK)
        break;
      outTotal += made;
      if (progress) {
        const UInt64 processed = readTotal - strm.avail_in;
        result = progress->ReportSizes(&processed, &outTotal);
        if (result != S_OK)
          break;
      }
    }
    if (ret == LZMA_STREAM_END) {
      result = outSize && outTotal != *outSize ? S_FALSE : S_OK;
      break;
    }
    if (ret != LZMA_OK) {
      result = S_FALSE;
      break;
    }
    if (inputEnded && made == 0) {
      result = S_FALSE;  // the packed data ended before the stream did
      break;
    }
  }
  _processedIn = readTotal - strm.avail_in;
  lzma_end(&strm);
  return result;
}
