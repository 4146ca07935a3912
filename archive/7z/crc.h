// CRC-32 (reflected, polynomial 0xEDB88320) of the 7z records: start
// record, next-header block, folder outputs and items.
#pragma once

#include <cstddef>

#include <lzma.h>

#include "platform/types.h"

namespace NArchive {
namespace N7z {

inline UInt32 CrcOf(const void *data, std::size_t size) {
  return lzma_crc32(static_cast<const uint8_t *>(data), size, 0);
}

}  // namespace N7z
}  // namespace NArchive
