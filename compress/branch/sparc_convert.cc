// SPARC converter: the big-endian "call" instruction (op = 01) with a
// 30-bit word displacement, taken only when the displacement fits in 23 bits
// (the top bits all 0 or all 1), which is what real code holds and keeps the
// guess reversible.
#include "branch_convert.h"

uint32_t SparcConvert(uint8_t *data, uint32_t size, uint32_t ip,
                      bool encoding) {
  uint32_t i = 0;
  for (; size - i >= 4; i += 4) {
    uint8_t *w = data + i;
    const bool forward = w[0] == 0x40 && (w[1] & 0xC0) == 0x00;
    const bool backward = w[0] == 0x7F && (w[1] & 0xC0) == 0xC0;
    if (!forward && !backward) continue;
    const uint32_t word = (static_cast<uint32_t>(w[0]) << 24) |
                          (static_cast<uint32_t>(w[1]) << 16) |
                          (static_cast<uint32_t>(w[2]) << 8) | w[3];
    const uint32_t offset = word << 2;
    const uint32_t at = ip + i;
    uint32_t dest = (encoding ? offset + at : offset - at) >> 2;
    // Sign-extend bit 22 over bits 22..29 and put the "call" opcode back.
    const uint32_t sign = 0u - ((dest >> 22) & 1);
    dest = ((sign << 22) & 0x3FFFFFFF) | (dest & 0x3FFFFF) | 0x40000000;
    w[0] = static_cast<uint8_t>(dest >> 24);
    w[1] = static_cast<uint8_t>(dest >> 16);
    w[2] = static_cast<uint8_t>(dest >> 8);
    w[3] = static_cast<uint8_t>(dest);
  }
  return i;
}
