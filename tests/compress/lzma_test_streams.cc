/*
 * Builds the LZMA and LZMA2 decoder test inputs with liblzma's raw encoder. RawEncode makes one
 * encoder pass over a filter chain. EncodeLzma and EncodeLzma2 fill the chain's options from a
 * preset through Options before calling it. EncodeLzma2Blocks calls EncodeLzma2 once per block and
 * splices the results into one stream. MakeSampleData supplies deterministic input, and LzmaProps
 * and Lzma2PropFor compute the header bytes that go with the streams.
 */
#include "tests/compress/lzma_test_streams.h"

#include <lzma.h>

#include <cstring>
#include <stdexcept>

#include "compress/lzma2_format.h"

namespace NCompressTest {
namespace {

// Encodes all of data in a single lzma_code call with LZMA_FINISH, so the buffer must hold the
// whole result; any return other than LZMA_STREAM_END throws, including a buffer that ran full.
CBytes RawEncode(const lzma_filter *filters, const CBytes &data) {
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&strm, filters) != LZMA_OK) throw std::runtime_error("raw encoder init");
  // Room for the input plus an eighth plus 4096 bytes; for example, 8000 input bytes get a
  // 13096-byte buffer.
  CBytes out(data.size() + data.size() / 8 + 4096);
  strm.next_in = data.data();
  strm.avail_in = data.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
  if (ret != LZMA_STREAM_END) throw std::runtime_error("raw encode");
  // avail_out is what lzma_code left unused, so this trims the buffer to the bytes actually
  // written.
  out.resize(out.size() - strm.avail_out);
  lzma_end(&strm);
  return out;
}

lzma_options_lzma Options(uint32_t preset, uint32_t dictSize) {
  lzma_options_lzma opt;
  // The preset supplies the other parameters; only the dictionary size is then replaced.
  lzma_lzma_preset(&opt, preset);
  opt.dict_size = dictSize;
  return opt;
}

}  // namespace

CBytes MakeSampleData(size_t size, uint32_t seed) {
  static const char *const kWords[] = {"lorem ", "ipsum ", "dolor ", "sit ", "amet, ", "quellfield ",
                                       "installer ", "\n", "0x7FFF ", "call ", "mov rax, "};
  CBytes out;
  out.reserve(size);
  // The +1 keeps seed 0 from starting the xorshift at zero, where it would stay forever.
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  while (out.size() < size) {
    const uint32_t r = next();
    // When r % 4 is 0 or 1 a word is appended, when it is 2 earlier output is copied, and
    // otherwise two noise bytes are appended; so about half the steps add words.
    switch (r % 4) {
      case 0:
      case 1: {
        const char *w = kWords[(r >> 8) % (sizeof(kWords) / sizeof(kWords[0]))];
        out.insert(out.end(), w, w + std::strlen(w));
        break;
      }
      case 2:
        if (out.size() > 64) {
          // The distance runs from 1 to min(size, 60000). Because each pushed byte can be read
          // again, a copy longer than its distance repeats itself: distance 2 with length 6 writes
          // the last two bytes three times.
          const size_t dist = 1 + (r >> 8) % (out.size() < 60000 ? out.size() : 60000);
          const size_t len = 3 + (r >> 24) % 40;
          for (size_t i = 0; i < len; i++) out.push_back(out[out.size() - dist]);
        }
        break;
      default:
        out.push_back(static_cast<uint8_t>(r >> 8));
        out.push_back(static_cast<uint8_t>(r >> 16));
    }
  }
  // The last item can overshoot the target; this cuts the output to exactly size bytes.
  out.resize(size);
  return out;
}

CBytes LzmaProps(uint32_t dictSize, uint32_t lc, uint32_t lp, uint32_t pb) {
  // The first byte packs the three parameters as (pb*5+lp)*9+lc, so the defaults 3, 0, 2 give 93.
  // The dictionary size follows in little-endian order.
  return {static_cast<uint8_t>((pb * 5 + lp) * 9 + lc), static_cast<uint8_t>(dictSize),
          static_cast<uint8_t>(dictSize >> 8), static_cast<uint8_t>(dictSize >> 16),
          static_cast<uint8_t>(dictSize >> 24)};
}

CBytes EncodeLzma(const CBytes &data, bool endMarker, uint32_t dictSize, uint32_t lc, uint32_t lp,
                  uint32_t pb) {
  lzma_options_lzma opt = Options(1, dictSize);
  opt.lc = lc;
  opt.lp = lp;
  opt.pb = pb;
  // The end marker is allowed only on request; LZMA1EXT is the filter id that accepts these flags.
  opt.ext_flags = endMarker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  return RawEncode(filters, data);
}

CBytes EncodeLzma2(const CBytes &data, uint32_t dictSize, uint32_t preset) {
  lzma_options_lzma opt = Options(preset, dictSize);
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  return RawEncode(filters, data);
}

CBytes EncodeLzma2Blocks(const CBytes &data, size_t blockSize, uint32_t dictSize,
                         uint32_t preset) {
  CBytes out;
  for (size_t at = 0; at < data.size(); at += blockSize) {
    // The last block may be shorter: 10000 bytes in blocks of 4096 give 4096, 4096 and 1808.
    const size_t n = data.size() - at < blockSize ? data.size() - at : blockSize;
    const CBytes block(data.begin() + static_cast<ptrdiff_t>(at),
                       data.begin() + static_cast<ptrdiff_t>(at + n));
    CBytes packed = EncodeLzma2(block, dictSize, preset);
    // Each block's stream begins with a reset chunk, so the spliced chunks decode in sequence;
    // only the single byte written after the loop closes the whole stream.
    out.insert(out.end(), packed.begin(), packed.end() - 1);  // drop its end byte
  }
  // With empty data the loop adds nothing, and the result is this end byte alone.
  out.push_back(0x00);
  return out;
}

uint8_t Lzma2PropFor(uint32_t dictSize) {
  // Returns the first property whose dictionary size covers dictSize; if none below the maximum
  // does, the maximum is returned.
  for (uint8_t p = 0; p < NCompress::kLzma2MaxProp; p++)
    if (NCompress::Lzma2DictSize(p) >= dictSize) return p;
  return NCompress::kLzma2MaxProp;
}

}  // namespace NCompressTest
