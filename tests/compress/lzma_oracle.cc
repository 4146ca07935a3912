/*
 * Reference coder built on liblzma's raw encoder and decoder. FilterEncode compresses the data
 * with the given filter in front of LZMA2 at preset 0, then decodes with LZMA2 alone, so it
 * returns the data after only the filter's forward step. RunRaw drives a single raw encoder or
 * decoder with LZMA_FINISH until LZMA_STREAM_END and reports setup or end failures through gtest.
 */
#include "lzma_oracle.h"

#include <gtest/gtest.h>

namespace oracle {
namespace {

std::vector<uint8_t> RunRaw(const lzma_filter *chain, bool encode, const std::vector<uint8_t> &in,
                            size_t outCapacity) {
  lzma_stream strm = LZMA_STREAM_INIT;
  const lzma_ret init = encode ? lzma_raw_encoder(&strm, chain) : lzma_raw_decoder(&strm, chain);
  EXPECT_EQ(init, LZMA_OK);
  if (init != LZMA_OK) return {};
  std::vector<uint8_t> out(outCapacity);
  strm.next_in = in.data();
  strm.avail_in = in.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  lzma_ret ret;
  do {
    ret = lzma_code(&strm, LZMA_FINISH);
    // When the output fills, the vector doubles and next_out resumes at the old end: with 1016
    // bytes full it grows to 2032, leaving 1016 free.
    if (ret == LZMA_OK && strm.avail_out == 0) {
      const size_t used = out.size();
      out.resize(used * 2);
      strm.next_out = out.data() + used;
      strm.avail_out = out.size() - used;
    }
  } while (ret == LZMA_OK);
  EXPECT_EQ(ret, LZMA_STREAM_END);
  // total_out trims the unused tail left by doubling.
  out.resize(strm.total_out);
  lzma_end(&strm);
  return out;
}

}  // namespace

std::vector<uint8_t> FilterEncode(lzma_vli id, void *options, const std::vector<uint8_t> &data) {
  lzma_options_lzma lzma2;
  lzma_lzma_preset(&lzma2, 0);
  const lzma_filter encodeChain[] = {
      {id, options}, {LZMA_FILTER_LZMA2, &lzma2}, {LZMA_VLI_UNKNOWN, nullptr}};
  const lzma_filter decodeChain[] = {{LZMA_FILTER_LZMA2, &lzma2}, {LZMA_VLI_UNKNOWN, nullptr}};
  const std::vector<uint8_t> packed = RunRaw(encodeChain, true, data, data.size() + 4096);
  // The LZMA2-only decode yields the filtered bytes, which are expected to be about the data's
  // size; the extra 16 is headroom before any doubling.
  return RunRaw(decodeChain, false, packed, data.size() + 16);
}

}  // namespace oracle
