// Drives the BCJ2 encoder and decoder core over whole test buffers, with
// inputs and output space handed out in chosen chunk sizes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace bcj2test {

using Bytes = std::vector<uint8_t>;
using Streams = std::array<Bytes, 4>;

// Encodes `data` as one member ending at `memberEnd` (default: its size),
// handing it to the encoder in pieces of `piece` bytes.
Streams Encode(const Bytes &data, uint64_t memberEnd = UINT64_MAX, uint32_t piece = UINT32_MAX);

enum class Outcome {
  kFinished,     // output complete, exact end, every input consumed
  kNotFinished,  // output complete but the streams do not end there
  kDataError,    // the core reported a data error
  kTruncated,    // an input ran out before the output was complete
};

struct Decoded {
  Outcome outcome;
  Bytes out;
};

// Decodes `outSize` bytes; inputs are given `inChunk` bytes at a time (at
// least the 4 bytes of one operand for streams 1 and 2), output space
// `outChunk` bytes at a time.
Decoded Decode(const Streams &streams, uint32_t outSize, uint32_t inChunk = UINT32_MAX,
               uint32_t outChunk = UINT32_MAX);

}  // namespace bcj2test
