// BCJ2 encoder: splits x86 code into the four BCJ2 streams (main, call,
// jump, range coder) that Bcj2DecDecode reverses.
//
// Data may be given in pieces; positions count from the start of the whole
// coder input (a 7z folder), as the decoder counts them. A CALL/JMP/Jcc is
// converted when its absolute target lies below `memberEnd`, the end offset
// of the member (file) the instruction belongs to: this is the rule other
// writers follow, so our streams match theirs byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "bcj2_decoder_core.h"

class CBcj2Encoder {
 public:
  CBcj2Encoder();

  // Appends data[0..size) of the member ending at `memberEnd`. A candidate
  // opcode in the last 4 bytes waits for the next call or for Finish; when
  // that call starts the next member, the candidate is judged with the new
  // member's end.
  void Encode(const uint8_t *data, uint32_t size, uint64_t memberEnd);

  // Ends the data: codes what is left and flushes the range coder.
  void Finish();

  std::vector<uint8_t> streams[kBcj2NumInputs];

 private:
  void EncodeBit(uint16_t *prob, uint32_t bit);
  void ShiftLow();
  uint32_t Process(const uint8_t *data, uint32_t size, bool final);

  uint32_t ip_ = 0;       // position of the next byte to process
  uint32_t prev_ = 0;     // the byte before it
  uint64_t memberEnd_ = 0;
  uint64_t low_ = 0;      // range encoder: low end of the interval (33 bits)
  uint32_t range_ = 0xFFFFFFFF;
  uint8_t cache_ = 0;     // last byte not yet written (a carry may reach it)
  uint64_t cacheSize_ = 1;  // cache plus the FF bytes waiting behind it
  uint8_t tail_[8];       // unprocessed end of the previous piece
  uint32_t tailSize_ = 0;
  uint16_t probs_[kBcj2NumProbs];
};
