/*
 * Decodes the property byte into a dictionary size, and a chunk header into its two sizes.
 */
#include "compress/lzma2_format.h"

namespace NCompress {

uint32_t Lzma2DictSize(uint8_t prop) {
  if (prop >= kLzma2MaxProp) return 0xFFFFFFFF;
  // For example, prop 19 gives (2|1) << 20, which is 3 MiB, and prop 0 gives 2 << 11, which is 4
  // KiB.
  return (2u | (prop & 1u)) << (prop / 2 + 11);
}

CLzma2ChunkSizes Lzma2ParseHeader(const uint8_t *header) {
  const uint8_t control = header[0];
  const uint32_t low = (uint32_t(header[1]) << 8 | header[2]) + 1;
  if (control < 0x80) return {low, low};
  const uint32_t unpacked = (uint32_t(control & 0x1F) << 16) + low;
  const uint32_t packed = (uint32_t(header[3]) << 8 | header[4]) + 1;
  return {unpacked, packed};
}

}  // namespace NCompress
