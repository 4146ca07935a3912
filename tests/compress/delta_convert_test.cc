// The delta filter against liblzma's: equal encoding for every distance we
// try, decoding that restores the input, and pieces of any size giving the
// one-shot result through the carried history.
#include "compress/delta/delta_convert.h"

#include <gtest/gtest.h>

#include <vector>

#include "lzma_oracle.h"
#include "synthetic_code.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes DeltaInPieces(bool encoding, uint32_t distance, Bytes data, const std::vector<uint32_t> &pieces) {
  uint8_t history[kDeltaHistorySize] = {};
  size_t at = 0;
  for (size_t k = 0; at < data.size(); ++k) {
    const uint32_t take = static_cast<uint32_t>(std::min<size_t>(pieces[k % pieces.size()], data.size() - at));
    if (encoding) DeltaEncode(history, distance, data.data() + at, take);
    else DeltaDecode(history, distance, data.data() + at, take);
    at += take;
  }
  return data;
}

class DeltaConvertTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(DeltaConvertTest, MatchesLiblzmaAndRoundTrips) {
  const uint32_t distance = GetParam();
  for (const Bytes &original : {synthetic::Samples(70001, distance), testdata::RandomBytes(5000, distance)}) {
    lzma_options_delta options = {};
    options.type = LZMA_DELTA_TYPE_BYTE;
    options.dist = distance;
    const Bytes expected = oracle::FilterEncode(LZMA_FILTER_DELTA, &options, original);
    const uint32_t whole = static_cast<uint32_t>(original.size());
    EXPECT_TRUE(DeltaInPieces(true, distance, original, {whole}) == expected);
    EXPECT_TRUE(DeltaInPieces(false, distance, expected, {whole}) == original);
    // Pieces shorter and longer than the distance and than the history.
    const std::vector<uint32_t> pieces = {1, 255, 3, 256, 257, 100, 1000, 2};
    EXPECT_TRUE(DeltaInPieces(true, distance, original, pieces) == expected);
    EXPECT_TRUE(DeltaInPieces(false, distance, expected, pieces) == original);
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, DeltaConvertTest, ::testing::Values(1u, 2u, 3u, 4u, 7u, 16u, 100u, 255u, 256u));

}  // namespace
