// One converter over a whole buffer, as a decoder undoes it in one run:
// positions count from 0 at the buffer's start and the converter's state
// runs on across the whole buffer. Multi-block LZMA2 codes pieces apart,
// so it converts first and compresses the converted bytes.
#pragma once

#include <vector>

#include "tools/archive_writer/write_options.h"

namespace N7zOut {

HRESULT ApplyFilter(const Byte *data, size_t size, EFilter filter, UInt32 deltaDistance,
                    std::vector<Byte> &filtered);

// The writer's BCJ2 splitter (the default of CWriteOptions::bcj2Split).
HRESULT SplitBcj2(const Byte *data, size_t size, const std::vector<UInt64> &memberEnds,
                  CBcj2Streams &out);

}  // namespace N7zOut
