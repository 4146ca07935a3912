/*
 * Encodes a buffer with the BCJ2 encoder, fed in pieces, and returns its four streams. It also
 * decodes such streams by driving the decoder core by hand: whenever the core stops, a state below
 * 4 names the input stream it waits on, and that stream's limit is raised. Otherwise the output
 * limit is raised, a chunk at a time. Once the output is full, a pending candidate is settled with
 * the final bit. The outcome then tells whether the core ended and every stream was read to its
 * end.
 */
#include "bcj2_test_driver.h"

#include <algorithm>

#include "compress/bcj2/bcj2_decoder_core.h"
#include "compress/bcj2/bcj2_encoder.h"

namespace bcj2test {

Streams Encode(const Bytes &data, uint64_t memberEnd, uint32_t piece) {
  if (memberEnd == UINT64_MAX) memberEnd = data.size();
  CBcj2Encoder enc;
  for (size_t at = 0; at < data.size();) {
    const uint32_t take = static_cast<uint32_t>(std::min<size_t>(piece, data.size() - at));
    enc.Encode(data.data() + at, take, memberEnd);
    at += take;
  }
  enc.Finish();
  Streams s;
  for (int i = 0; i < 4; ++i) s[i] = enc.streams[i];
  return s;
}

Decoded Decode(const Streams &streams, uint32_t outSize, uint32_t inChunk, uint32_t outChunk) {
  static const uint8_t kNothing = 0;
  CBcj2Dec d;
  Bcj2DecInit(&d);
  const uint8_t *ends[4];
  for (int s = 0; s < 4; ++s) {
    // An empty vector may return a null data(), so a static byte gives each stream a non-null base
    // of zero length.
    const uint8_t *base = streams[s].empty() ? &kNothing : streams[s].data();
    d.bufs[s] = d.lims[s] = base;
    ends[s] = base + streams[s].size();
  }
  Decoded result{Outcome::kTruncated, Bytes(outSize)};
  uint8_t outNothing = 0;
  uint8_t *const outBase = outSize == 0 ? &outNothing : result.out.data();
  d.dest = d.destLim = outBase;

  for (;;) {
    if (!Bcj2DecDecode(&d)) {
      result.outcome = Outcome::kDataError;
      return result;
    }
    if (d.state < 4) {
      const uint32_t s = d.state;
      const size_t left = static_cast<size_t>(ends[s] - d.lims[s]);
      const size_t want = (s == 1 || s == 2) ? std::max<uint32_t>(inChunk, 4) : inChunk;
      // Streams 1 and 2 are only handed out while at least 4 bytes remain past the read position,
      // so a shorter tail counts as truncation.
      if (left == 0 || ((s == 1 || s == 2) && ends[s] - d.bufs[s] < 4)) {
        result.out.resize(static_cast<size_t>(d.dest - outBase));
        return result;  // truncated
      }
      d.lims[s] += std::min(left, want);
      continue;
    }
    const size_t given = static_cast<size_t>(d.destLim - outBase);
    if (given == outSize) break;
    d.destLim += std::min<size_t>(outChunk, outSize - given);
  }

  // The end check of a decoder in exact-finish mode.
  if (Bcj2DecHasPendingCandidate(&d) && (d.code != 0 || d.lims[3] != ends[3])) {
    d.lims[3] = ends[3];
    d.decodeFinalBit = true;
    if (!Bcj2DecDecode(&d)) {
      result.outcome = Outcome::kDataError;
      return result;
    }
  }
  bool consumed = true;
  for (int s = 0; s < 4; ++s) consumed = consumed && d.bufs[s] == ends[s];
  result.outcome = Bcj2DecIsFinished(&d) && consumed ? Outcome::kFinished : Outcome::kNotFinished;
  return result;
}

}  // namespace bcj2test
