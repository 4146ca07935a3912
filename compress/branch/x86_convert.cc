// x86 branch converter (E8 CALL, E9 JMP with a 32-bit relative operand).
//
// Not every E8/E9 byte is an opcode: the converter must guess, and its guess
// must be the same when encoding and when decoding. It converts an opcode
// only when the operand's top byte is 00 or FF (a near target) and the
// opcode does not sit inside the operand of a recent unconverted E8/E9 whose
// own top byte looked like a near target. After conversion the top byte is
// again 00 or FF (from bit 24 of the result), so the decoder sees the same
// candidates the encoder saw.
//
// When an earlier unconverted opcode lies 1..3 bytes back, one of our operand
// bytes is that opcode's top byte; the conversion is repeated (with the low
// bits flipped) until that byte is no longer 00/FF, so that the earlier
// opcode stays unconverted in the other direction too.
#include "branch_convert.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A top byte that a near CALL/JMP target has: 00 forward, FF backward.
inline bool IsNearTopByte(uint8_t b) { return static_cast<uint8_t>(b + 1) <= 1; }

// Returns the first byte in [p, end) that is E8 or E9, or `end`.
inline uint8_t *FindCallOrJump(uint8_t *p, uint8_t *end) {
#if defined(__SSE2__)
  const __m128i kOpcodeMask = _mm_set1_epi8(static_cast<char>(0xFE));
  const __m128i kOpcode = _mm_set1_epi8(static_cast<char>(0xE8));
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const int hits = _mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_and_si128(v, kOpcodeMask), kOpcode));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  for (; p < end; ++p)
    if ((*p & 0xFE) == 0xE8) return p;
  return end;
}

inline uint32_t LoadLe32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

}  // namespace

uint32_t X86Convert(uint8_t *data, uint32_t size, uint32_t ip, uint32_t *state,
                    bool encoding) {
  if (size < 5) return 0;

  // `recent` marks unconverted opcodes close before `recentBase`: bit k-1
  // set means one lies k bytes before it (k = 1..3; older ones no longer
  // matter). The carried state is this mask for the start of `data`.
  uint32_t recent = *state & 7;
  uint32_t recentBase = 0;

  // An opcode needs its 4 operand bytes, so opcodes are looked for only in
  // the first size-4 bytes; the rest is left for the next call.
  uint8_t *const scanEnd = data + size - 4;
  uint8_t *p = data;
  for (;;) {
    p = FindCallOrJump(p, scanEnd);
    if (p == scanEnd) break;
    const uint32_t pos = static_cast<uint32_t>(p - data);
    const uint32_t gap = pos - recentBase;
    recent = gap > 2 ? 0 : (recent << gap) & 7;

    // The distance back to the one recent opcode (0 when there is none);
    // two or more recent opcodes never allow a conversion.
    uint32_t back = 0;
    bool convert = IsNearTopByte(p[4]);
    if (convert && recent != 0) {
      if (recent == 1) back = 1;
      else if (recent == 2) back = 2;
      else if (recent == 4) back = 3;
      else convert = false;
      if (convert && IsNearTopByte(p[4 - back])) convert = false;
    }

    if (!convert) {
      recent = (recent << 1) | 1;
      recentBase = pos + 1;
      ++p;
      continue;
    }

    const uint32_t next = ip + pos + 5;  // targets are relative to this
    uint32_t src = LoadLe32(p + 1);
    uint32_t dest;
    for (;;) {
      dest = encoding ? src + next : src - next;
      if (back == 0) break;
      const uint32_t shift = 24 - back * 8;  // that opcode's top byte in dest
      if (!IsNearTopByte(static_cast<uint8_t>(dest >> shift))) break;
      src = dest ^ ((1u << (shift + 8)) - 1);
    }
    p[1] = static_cast<uint8_t>(dest);
    p[2] = static_cast<uint8_t>(dest >> 8);
    p[3] = static_cast<uint8_t>(dest >> 16);
    p[4] = static_cast<uint8_t>(0u - ((dest >> 24) & 1));
    p += 5;
    recent = 0;
    recentBase = pos + 5;
    if (p >= scanEnd) break;
  }

  const uint32_t done = static_cast<uint32_t>(p - data);
  const uint32_t gap = done - recentBase;
  *state = gap > 2 ? 0 : (recent << gap) & 7;
  return done;
}
