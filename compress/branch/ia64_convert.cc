// IA-64 converter: 128-bit bundles of three 41-bit instruction slots after a
// 5-bit template. The template says which slots hold branch-unit
// instructions; in those, an IP-relative call/branch (major opcode 5 with
// btype 0) carries a 21-bit offset in 16-byte bundle units (imm20b in bits
// 13..32 and the sign in bit 36 of the slot).
#include "branch_convert.h"

namespace {

// Per template, the slots (bit 0 = slot 0) executed by the branch unit.
constexpr uint8_t kBranchSlots[32] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0,
};

}  // namespace

uint32_t Ia64Convert(uint8_t *data, uint32_t size, uint32_t ip, bool encoding) {
  uint32_t i = 0;
  for (; size - i >= 16; i += 16) {
    uint8_t *bundle = data + i;
    const uint32_t slots = kBranchSlots[bundle[0] & 0x1F];
    if (slots == 0) continue;
    for (uint32_t slot = 0; slot < 3; ++slot) {
      if (((slots >> slot) & 1) == 0) continue;
      // A slot starts at bit 5 + 41 * slot; the 6 bytes from its first byte
      // hold all of it.
      const uint32_t bitPos = 5 + 41 * slot;
      uint8_t *bytes = bundle + (bitPos >> 3);
      const uint32_t bitShift = bitPos & 7;
      uint64_t raw = 0;
      for (uint32_t j = 0; j < 6; ++j)
        raw |= static_cast<uint64_t>(bytes[j]) << (8 * j);
      uint64_t insn = raw >> bitShift;
      if (((insn >> 37) & 0xF) != 5 || ((insn >> 9) & 7) != 0) continue;

      const uint32_t imm = static_cast<uint32_t>((insn >> 13) & 0xFFFFF) |
                           (static_cast<uint32_t>((insn >> 36) & 1) << 20);
      const uint32_t offset = imm << 4;
      const uint32_t at = ip + i;
      const uint32_t dest = (encoding ? offset + at : offset - at) >> 4;

      insn &= ~(static_cast<uint64_t>(0x8FFFFF) << 13);
      insn |= static_cast<uint64_t>(dest & 0xFFFFF) << 13;
      insn |= static_cast<uint64_t>((dest >> 20) & 1) << 36;
      raw = (raw & ((1u << bitShift) - 1)) | (insn << bitShift);
      for (uint32_t j = 0; j < 6; ++j)
        bytes[j] = static_cast<uint8_t>(raw >> (8 * j));
    }
  }
  return i;
}
