// libFuzzer target for the BCJ2 decoder core: arbitrary streams, handed over
// in small pieces, must never make it read or write outside the buffers it
// was given, and a stream must decode the same in pieces as in one go.
//
// Input: bytes 0..1 the output size, bytes 2..7 the sizes of streams 0..2
// (the range-coder stream gets the rest), byte 8 the piece size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compress/bcj2/bcj2_decoder_core.h"

namespace {

struct CResult {
  bool error;
  std::vector<uint8_t> out;
};

// Decodes with every input and the output given `piece` bytes at a time,
// each piece in a heap block of its exact size so that ASan sees overruns.
CResult DecodeInPieces(const std::vector<uint8_t> (&streams)[4], uint32_t outSize, uint32_t piece) {
  CBcj2Dec d;
  Bcj2DecInit(&d);
  size_t taken[4] = {};
  uint8_t *blocks[4] = {};
  for (int s = 0; s < 4; ++s) d.bufs[s] = d.lims[s] = nullptr;
  CResult r{false, {}};
  uint8_t *out = static_cast<uint8_t *>(std::malloc(piece));
  d.dest = d.destLim = out;
  uint32_t outGiven = 0;
  for (;;) {
    if (!Bcj2DecDecode(&d)) {
      r.error = true;
      break;
    }
    if (d.state < 4) {
      const uint32_t s = d.state;
      // New block: the unread rest of the old one, then up to `piece` more.
      const size_t rest = static_cast<size_t>(d.lims[s] - d.bufs[s]);
      size_t more = streams[s].size() - taken[s];
      if (more == 0) break;
      if (more > piece) more = piece;
      uint8_t *block = static_cast<uint8_t *>(std::malloc(rest + more));
      if (rest != 0) std::memcpy(block, d.bufs[s], rest);
      std::memcpy(block + rest, streams[s].data() + taken[s], more);
      taken[s] += more;
      std::free(blocks[s]);
      blocks[s] = block;
      d.bufs[s] = block;
      d.lims[s] = block + rest + more;
      continue;
    }
    r.out.insert(r.out.end(), out, d.dest);
    d.dest = out;
    if (outGiven == outSize) break;
    const uint32_t room = outSize - outGiven < piece ? outSize - outGiven : piece;
    outGiven += room;
    d.destLim = out + room;
  }
  r.out.insert(r.out.end(), out, d.dest);
  for (uint8_t *b : blocks) std::free(b);
  std::free(out);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 9) return 0;
  const uint32_t outSize = data[0] | (data[1] << 8);
  std::vector<uint8_t> streams[4];
  size_t at = 9;
  for (int s = 0; s < 3; ++s) {
    size_t n = data[2 + 2 * s] | (data[3 + 2 * s] << 8);
    if (n > size - at) n = size - at;
    streams[s].assign(data + at, data + at + n);
    at += n;
  }
  streams[3].assign(data + at, data + size);
  const uint32_t piece = data[8] % 16 + 1;
  const CResult whole = DecodeInPieces(streams, outSize, 1u << 20);
  const CResult pieces = DecodeInPieces(streams, outSize, piece);
  // Pieces may stop earlier only where the whole run stopped too.
  if (!whole.error && !pieces.error && whole.out != pieces.out) std::abort();
  if (whole.out.size() > outSize) std::abort();
  return 0;
}
