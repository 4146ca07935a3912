// PowerPC converter: the big-endian "bl" instruction (primary opcode 18
// with AA = 0 and LK = 1), whose 24-bit word offset is relative to the
// instruction itself.
#include "branch_convert.h"

uint32_t PpcConvert(uint8_t *data, uint32_t size, uint32_t ip, bool encoding) {
  uint32_t i = 0;
  for (; size - i >= 4; i += 4) {
    uint8_t *w = data + i;
    if ((w[0] & 0xFC) != 0x48 || (w[3] & 3) != 1) continue;
    const uint32_t offset = (static_cast<uint32_t>(w[0] & 3) << 24) |
                            (static_cast<uint32_t>(w[1]) << 16) |
                            (static_cast<uint32_t>(w[2]) << 8) | (w[3] & 0xFCu);
    const uint32_t at = ip + i;
    const uint32_t dest = encoding ? offset + at : offset - at;
    w[0] = static_cast<uint8_t>(0x48 | ((dest >> 24) & 3));
    w[1] = static_cast<uint8_t>(dest >> 16);
    w[2] = static_cast<uint8_t>(dest >> 8);
    w[3] = static_cast<uint8_t>((w[3] & 3) | dest);
  }
  return i;
}
