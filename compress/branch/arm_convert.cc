// ARM (32-bit) converter: the little-endian "BL" instruction with condition
// "always" (top byte EB); its 24-bit word offset counts from the
// instruction's address plus 8 (the pipeline's PC).
#include "branch_convert.h"

uint32_t ArmConvert(uint8_t *data, uint32_t size, uint32_t ip, bool encoding) {
  uint32_t i = 0;
  for (; size - i >= 4; i += 4) {
    uint8_t *w = data + i;
    if (w[3] != 0xEB) continue;
    const uint32_t offset = ((static_cast<uint32_t>(w[2]) << 16) |
                             (static_cast<uint32_t>(w[1]) << 8) | w[0])
                            << 2;
    const uint32_t pc = ip + i + 8;
    const uint32_t dest = (encoding ? offset + pc : offset - pc) >> 2;
    w[0] = static_cast<uint8_t>(dest);
    w[1] = static_cast<uint8_t>(dest >> 8);
    w[2] = static_cast<uint8_t>(dest >> 16);
  }
  return i;
}
