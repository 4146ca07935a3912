/*
 * Packs a string into a raw LZMA or LZMA2 stream with liblzma's raw buffer encoder, optionally
 * behind one filter placed first in the chain. It returns the packed bytes together with the
 * property bytes a 7z folder would store for that coder. If encoding fails the result is an empty
 * PackedStream.
 */
#include "mixer/lzma_test_codec.h"

#include <cstring>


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
  // Only the delta filter is handed options, its distance taken from deltaDistance; any other
  // filter gets null options.
  if (preFilter != LZMA_VLI_UNKNOWN)
    filters[n++] = {preFilter, preFilter == LZMA_FILTER_DELTA ? &delta : nullptr};
  filters[n++] = {kind == LzmaKind::kLzma ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, &options};
  filters[n] = {LZMA_VLI_UNKNOWN, nullptr};

  PackedStream packed;
  // Room for data that does not compress: the input size, plus half of it, plus 4096 bytes. If the
  // stream still does not fit, the encoder fails and the result is empty.
  packed.data.resize(data.size() + data.size() / 2 + 4096);
  size_t written = 0;
  if (lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t *>(data.data()), data.size(),
                             reinterpret_cast<uint8_t *>(&packed.data[0]), &written, packed.data.size()) != LZMA_OK)
    return {};
  packed.data.resize(written);
  if (kind == LzmaKind::kLzma) {
    // The LZMA properties are one byte, (pb * 5 + lp) * 9 + lc, followed by the dictionary size in
    // four little-endian bytes.
    packed.props.push_back((Byte)((options.pb * 5 + options.lp) * 9 + options.lc));
    for (int i = 0; i < 4; i++)
      packed.props.push_back((Byte)(kDictSize >> (8 * i)));
  } else {
    packed.props.push_back(kLzma2DictProp);
  }
  return packed;
}
