// LZMA and LZMA2 packing for the real-graph tests, with liblzma's raw
// encoders.
#pragma once

#include <lzma.h>

#include <string>
#include <vector>

#include "common/coder_interfaces.h"

enum class LzmaKind { kLzma, kLzma2 };

struct PackedStream {
  std::string data;
  std::vector<Byte> props;  // the coder properties a 7z folder would store
};

// `preFilter` (LZMA_VLI_UNKNOWN for none) runs before the compressor, as a
// 7z folder's filter coder undoes it after decompression.
PackedStream LzmaPack(const std::string &data, LzmaKind kind, lzma_vli preFilter = LZMA_VLI_UNKNOWN,
                      UInt32 deltaDistance = 0);
