// BCJ2 decoder core: rebuilds x86 code from its four BCJ2 streams.
//
// Stream 0 (main) holds every output byte except the operands of converted
// CALL/JMP/Jcc instructions; streams 1 (call) and 2 (jump) hold their
// absolute targets, big-endian; stream 3 is a range coder with one bit per
// candidate opcode saying whether it was converted.
//
// The core is resumable and never reads past the limits it is given: the
// caller points bufs[s]/lims[s] at what it holds of each input and
// dest/destLim at free output space, calls Bcj2DecDecode, and looks at
// `state`: 0..3 names the input stream that must be refilled (the pointers
// of that stream may be moved to a new buffer holding the unread rest first);
// otherwise the output space is full. Operands of calls and jumps are taken
// whole, so a stream 1 or 2 buffer shorter than 4 bytes counts as empty.
#pragma once

#include <cstdint>

enum : uint32_t {
  kBcj2StreamMain = 0,
  kBcj2StreamCall = 1,
  kBcj2StreamJump = 2,
  kBcj2StreamRc = 3,
  kBcj2NumInputs = 4,
  // Output full while 4 - (state - 4) bytes of a converted operand are still
  // to be written.
  kBcj2StateOperand0 = 4,
  // Output full between instructions.
  kBcj2StateOk = 8,
};

// 256 probabilities for E8 selected by the byte before it, one for E9, one
// for the 0F 80..8F conditional jumps.
constexpr uint32_t kBcj2NumProbs = 258;

struct CBcj2Dec {
  const uint8_t *bufs[kBcj2NumInputs];  // next unread byte of each input
  const uint8_t *lims[kBcj2NumInputs];  // end of what is held of each input
  uint8_t *dest;                        // next output byte
  uint8_t *destLim;                     // end of the output space
  uint32_t state;                       // why Bcj2DecDecode returned, above

  // Set by the caller only when the output is complete and the stream
  // should be checked for an exact end: see Bcj2DecDecode.
  bool decodeFinalBit;

  uint32_t ip;        // output position of the next byte (wraps like targets)
  uint32_t range;     // range decoder: width of the interval
  uint32_t code;      // range decoder: offset of the coded value in it
  uint32_t rcInitLeft;   // bytes of stream 3 still to read into `code` at start
  uint32_t prev;         // last byte written (selects the E8 probability)
  uint32_t pendingProb;  // probability index of a written candidate whose
                         // bit is not decoded yet, or kBcj2NumProbs
  uint32_t pendingByte;  // that candidate opcode
  uint32_t operandStream;  // 1 or 2 when a converted operand must be read
  uint32_t operandPos;     // next byte of `operand` to write; 4 when none
  uint8_t operand[4];      // converted operand, little-endian
  uint16_t probs[kBcj2NumProbs];
};

// Starts a new stream (the buffer pointers are left to the caller).
void Bcj2DecInit(CBcj2Dec *p);

// Decodes until an input runs short or the output is full. Returns false on
// a data error (a range coder that cannot come from an encoder).
//
// A candidate opcode that is the last byte of the output space gets its bit
// decoded only when more output space is given. When the output is complete,
// a caller that checks for an exact end sets decodeFinalBit if such a
// candidate is pending (Bcj2DecHasPendingCandidate) and the stream holds a
// bit for it (code != 0 or stream 3 has bytes left): that bit is then
// decoded and must be 0, else the call returns false.
bool Bcj2DecDecode(CBcj2Dec *p);

inline bool Bcj2DecHasPendingCandidate(const CBcj2Dec *p) {
  return p->pendingProb != kBcj2NumProbs;
}

// True when the decoder stopped where a stream may end: between
// instructions (main stream exhausted or output full) with the range coder
// at its final value 0.
inline bool Bcj2DecIsFinished(const CBcj2Dec *p) {
  return (p->state == kBcj2StreamMain || p->state == kBcj2StateOk) &&
         p->code == 0 && p->rcInitLeft == 0;
}
