// ARM-Thumb converter: the two-halfword "BL" pair (F000 prefix carrying the
// high 11 offset bits, F800 suffix carrying the low 11), little-endian,
// looked for at every halfword. The offset counts halfwords from the
// instruction's address plus 4.
#include "branch_convert.h"

uint32_t ArmThumbConvert(uint8_t *data, uint32_t size, uint32_t ip,
                         bool encoding) {
  uint32_t i = 0;
  for (; size - i >= 4; i += 2) {
    uint8_t *h = data + i;
    if ((h[1] & 0xF8) != 0xF0 || (h[3] & 0xF8) != 0xF8) continue;
    const uint32_t offset = ((static_cast<uint32_t>(h[1] & 7) << 19) |
                             (static_cast<uint32_t>(h[0]) << 11) |
                             (static_cast<uint32_t>(h[3] & 7) << 8) | h[2])
                            << 1;
    const uint32_t pc = ip + i + 4;
    const uint32_t dest = (encoding ? offset + pc : offset - pc) >> 1;
    h[0] = static_cast<uint8_t>(dest >> 11);
    h[1] = static_cast<uint8_t>(0xF0 | ((dest >> 19) & 7));
    h[2] = static_cast<uint8_t>(dest);
    h[3] = static_cast<uint8_t>(0xF8 | ((dest >> 8) & 7));
    i += 2;  // the pair is done: go on after its second halfword
  }
  return i;
}
