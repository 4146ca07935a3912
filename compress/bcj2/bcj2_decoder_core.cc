// The decoding loop keeps one invariant that makes it resumable at every
// point where an input may run short: the range coder is normalised
// (range >= 2^24) before anything else is done, so a stop for stream 3 never
// leaves a half-finished bit behind. A decoded bit is remembered as
// `operandStream` until its operand has been read.
#include "bcj2_decoder_core.h"

namespace {

constexpr uint32_t kTopValue = 1u << 24;  // normalise below this range
constexpr uint32_t kNumBitModelBits = 11;
constexpr uint32_t kBitModelTotal = 1u << kNumBitModelBits;
constexpr uint32_t kNumMoveBits = 5;
constexpr uint32_t kRcInitBytes = 5;
constexpr uint32_t kProbE9 = 256;
constexpr uint32_t kProbJcc = 257;

inline bool IsCandidate(uint32_t prev, uint32_t b) {
  return (b & 0xFE) == 0xE8 || (prev == 0x0F && (b & 0xF0) == 0x80);
}

inline uint32_t ProbIndex(uint32_t prev, uint32_t b) {
  if (b == 0xE8) return prev;
  return b == 0xE9 ? kProbE9 : kProbJcc;
}

// Decodes one bit of the range coder without normalising.
inline uint32_t DecodeBit(CBcj2Dec *p, uint16_t *prob) {
  const uint32_t bound = (p->range >> kNumBitModelBits) * *prob;
  if (p->code < bound) {
    p->range = bound;
    *prob = static_cast<uint16_t>(*prob + ((kBitModelTotal - *prob) >> kNumMoveBits));
    return 0;
  }
  p->range -= bound;
  p->code -= bound;
  *prob = static_cast<uint16_t>(*prob - (*prob >> kNumMoveBits));
  return 1;
}

}  // namespace

void Bcj2DecInit(CBcj2Dec *p) {
  p->state = kBcj2StateOk;
  p->decodeFinalBit = false;
  p->ip = 0;
  p->range = 0xFFFFFFFF;
  p->code = 0;
  p->rcInitLeft = kRcInitBytes;
  p->prev = 0;
  p->pendingProb = kBcj2NumProbs;
  p->pendingByte = 0;
  p->operandStream = 0;
  p->operandPos = 4;
  for (uint16_t &prob : p->probs) prob = kBitModelTotal / 2;
}

bool Bcj2DecDecode(CBcj2Dec *p) {
  // The first 5 bytes of stream 3 fill `code`; the first one is always 0
  // in an encoder's output (it only ever takes a carry).
  while (p->rcInitLeft != 0) {
    if (p->bufs[kBcj2StreamRc] == p->lims[kBcj2StreamRc]) {
      p->state = kBcj2StreamRc;
      return true;
    }
    const uint8_t b = *p->bufs[kBcj2StreamRc]++;
    if (p->rcInitLeft == kRcInitBytes && b != 0) return false;
    p->code = (p->code << 8) | b;
    if (--p->rcInitLeft == 0 && p->code == 0xFFFFFFFF) return false;
  }

  for (;;) {
    while (p->range < kTopValue) {
      if (p->bufs[kBcj2StreamRc] == p->lims[kBcj2StreamRc]) {
        p->state = kBcj2StreamRc;
        return true;
      }
      p->range <<= 8;
      p->code = (p->code << 8) | *p->bufs[kBcj2StreamRc]++;
    }

    if (p->operandStream != 0) {
      const uint32_t s = p->operandStream;
      const uint8_t *in = p->bufs[s];
      if (p->lims[s] - in < 4) {
        p->state = s;
        return true;
      }
      const uint32_t target = (static_cast<uint32_t>(in[0]) << 24) |
                              (static_cast<uint32_t>(in[1]) << 16) |
                              (static_cast<uint32_t>(in[2]) << 8) | in[3];
      p->bufs[s] = in + 4;
      // ip is the address of the operand's first byte; the target is
      // relative to the instruction that follows it.
      const uint32_t rel = target - (p->ip + 4);
      p->ip += 4;
      p->operand[0] = static_cast<uint8_t>(rel);
      p->operand[1] = static_cast<uint8_t>(rel >> 8);
      p->operand[2] = static_cast<uint8_t>(rel >> 16);
      p->operand[3] = static_cast<uint8_t>(rel >> 24);
      p->prev = rel >> 24;
      p->operandStream = 0;
      p->operandPos = 0;
    }

    while (p->operandPos < 4) {
      if (p->dest == p->destLim) {
        p->state = kBcj2StateOperand0 + p->operandPos;
        return true;
      }
      *p->dest++ = p->operand[p->operandPos++];
    }

    if (p->pendingProb != kBcj2NumProbs) {
      const bool outputFull = p->dest == p->destLim;
      if (outputFull && !p->decodeFinalBit) {
        p->state = kBcj2StateOk;
        return true;
      }
      const uint32_t bit = DecodeBit(p, &p->probs[p->pendingProb]);
      p->pendingProb = kBcj2NumProbs;
      if (bit != 0) {
        // A converted instruction after the last byte of the output.
        if (outputFull) return false;
        p->operandStream = p->pendingByte == 0xE8 ? kBcj2StreamCall : kBcj2StreamJump;
      } else {
        p->prev = p->pendingByte;
      }
      continue;
    }

    // Plain bytes: copy from the main stream until a candidate opcode.
    const uint8_t *src = p->bufs[kBcj2StreamMain];
    const uint8_t *const srcLim = p->lims[kBcj2StreamMain];
    uint8_t *dest = p->dest;
    if (dest == p->destLim) {
      p->state = kBcj2StateOk;
      return true;
    }
    if (src == srcLim) {
      p->state = kBcj2StreamMain;
      return true;
    }
    uint32_t n = static_cast<uint32_t>(srcLim - src);
    const uint32_t room = static_cast<uint32_t>(p->destLim - dest);
    if (n > room) n = room;
    uint32_t prev = p->prev;
    uint32_t i = 0;
    for (; i < n; ++i) {
      const uint32_t b = src[i];
      dest[i] = static_cast<uint8_t>(b);
      if (IsCandidate(prev, b)) {
        p->pendingProb = ProbIndex(prev, b);
        p->pendingByte = b;
        ++i;
        break;
      }
      prev = b;
    }
    p->prev = prev;
    p->bufs[kBcj2StreamMain] = src + i;
    p->dest = dest + i;
    p->ip += i;
  }
}
