// Multi-block LZMA2: the data is cut into pieces of a fixed size, each
// piece is coded by its own liblzma encoder (so its first chunk resets the
// dictionary and its state), the pieces' chunks are concatenated and one
// end marker closes the stream. A decoder can then cut the stream at the
// dictionary resets and decode the pieces on several threads. The pieces
// are coded on up to `threads` threads.
#pragma once

#include <vector>

#include "tools/archive_writer/lzma_encoders.h"

namespace N7zOut {

// `blockSize` at least 1. The dictionary is limited to the block size (a
// piece never looks further back); `props` announces that dictionary.
HRESULT EncodeLzma2Blocks(const Byte *data, size_t size, const CLzmaParams &params,
                          UInt64 blockSize, UInt32 threads, std::vector<Byte> &packed,
                          std::vector<Byte> &props);

}  // namespace N7zOut
