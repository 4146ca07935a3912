// LZMA and LZMA2 encoding on liblzma's raw encoders, with an optional
// converter in front, producing exactly the packed streams and coder
// properties a 7z folder stores.
#pragma once

#include <vector>

#include "tools/archive_writer/input_progress.h"
#include "tools/archive_writer/write_options.h"

namespace N7zOut {

struct CLzmaParams {
  UInt32 level = 5;
  UInt32 dictSize = 0;  // 0: the preset's
  // LZMA only: literal context/position bits; negative keeps the preset's.
  int lc = -1, lp = -1, pb = -1;
  // Where the input taken in is reported; null for none.
  CInputProgress *progress = nullptr;
};

// Method id and property bytes of a converter (none for the branch
// converters, the distance minus one for Delta).
UInt64 FilterMethodId(EFilter filter);
std::vector<Byte> FilterProperties(EFilter filter, UInt32 deltaDistance);

// LZMA (no end marker: the folder stores the size) of `filter`ed data.
HRESULT EncodeLzma(const Byte *data, size_t size, const CLzmaParams &params, EFilter filter,
                   UInt32 deltaDistance, std::vector<Byte> &packed, std::vector<Byte> &props);

// One-block LZMA2 of `filter`ed data.
HRESULT EncodeLzma2(const Byte *data, size_t size, const CLzmaParams &params, EFilter filter,
                    UInt32 deltaDistance, std::vector<Byte> &packed, std::vector<Byte> &props);

// The LZMA2 property byte announcing a dictionary of at least `dictSize`.
HRESULT Lzma2Properties(UInt32 dictSize, std::vector<Byte> &props);

}  // namespace N7zOut
