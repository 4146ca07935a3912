/*
 * Computes CRC-32 by handing the running value to liblzma's lzma_crc32.
 */
#include "compress/crc32.h"

#include <lzma.h>

namespace NCompress {

void Crc32GenerateTable() {}

uint32_t Crc32Update(uint32_t crc, const void *data, size_t size) {
  return lzma_crc32(static_cast<const uint8_t *>(data), size, crc);
}

}  // namespace NCompress
