#include "bcj2_encoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kTopValue = 1u << 24;
constexpr uint32_t kNumBitModelBits = 11;
constexpr uint32_t kBitModelTotal = 1u << kNumBitModelBits;
constexpr uint32_t kNumMoveBits = 5;

inline bool IsCandidate(uint32_t prev, uint32_t b) {
  return (b & 0xFE) == 0xE8 || (prev == 0x0F && (b & 0xF0) == 0x80);
}

inline uint32_t ProbIndex(uint32_t prev, uint32_t b) {
  if (b == 0xE8) return prev;
  return b == 0xE9 ? 256 : 257;
}

}  // namespace

CBcj2Encoder::CBcj2Encoder() {
  for (uint16_t &prob : probs_) prob = kBitModelTotal / 2;
}

void CBcj2Encoder::ShiftLow() {
  if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
    const uint8_t carry = static_cast<uint8_t>(low_ >> 32);
    uint8_t out = cache_;
    do {
      streams[kBcj2StreamRc].push_back(static_cast<uint8_t>(out + carry));
      out = 0xFF;
    } while (--cacheSize_ != 0);
    cache_ = static_cast<uint8_t>(low_ >> 24);
  }
  ++cacheSize_;
  low_ = (low_ & 0x00FFFFFF) << 8;
}

void CBcj2Encoder::EncodeBit(uint16_t *prob, uint32_t bit) {
  const uint32_t bound = (range_ >> kNumBitModelBits) * *prob;
  if (bit == 0) {
    range_ = bound;
    *prob = static_cast<uint16_t>(*prob + ((kBitModelTotal - *prob) >> kNumMoveBits));
  } else {
    low_ += bound;
    range_ -= bound;
    *prob = static_cast<uint16_t>(*prob - (*prob >> kNumMoveBits));
  }
  while (range_ < kTopValue) {
    range_ <<= 8;
    ShiftLow();
  }
}

// Processes data[0..size) and returns how many bytes are done; unless
// `final`, a candidate whose 4 following bytes are not all present is left.
uint32_t CBcj2Encoder::Process(const uint8_t *data, uint32_t size, bool final) {
  std::vector<uint8_t> &main = streams[kBcj2StreamMain];
  uint32_t i = 0;
  uint32_t plainStart = 0;
  while (i < size) {
    const uint32_t b = data[i];
    if (!IsCandidate(prev_, b)) {
      prev_ = b;
      ++i;
      continue;
    }
    if (size - i < 5) {
      if (!final) break;
      // The last byte of the data gets no bit (the decoder stops before
      // it); an operand that would run past the end is not converted.
      ++i;
      if (i < size) EncodeBit(&probs_[ProbIndex(prev_, b)], 0);
      prev_ = b;
      continue;
    }
    const uint32_t rel = static_cast<uint32_t>(data[i + 1]) |
                         (static_cast<uint32_t>(data[i + 2]) << 8) |
                         (static_cast<uint32_t>(data[i + 3]) << 16) |
                         (static_cast<uint32_t>(data[i + 4]) << 24);
    const uint32_t target = rel + (ip_ + i + 5);
    const bool convert = target < memberEnd_;
    EncodeBit(&probs_[ProbIndex(prev_, b)], convert ? 1 : 0);
    if (!convert) {
      prev_ = b;
      ++i;
      continue;
    }
    main.insert(main.end(), data + plainStart, data + i + 1);
    std::vector<uint8_t> &out = streams[b == 0xE8 ? kBcj2StreamCall : kBcj2StreamJump];
    const uint8_t be[4] = {static_cast<uint8_t>(target >> 24), static_cast<uint8_t>(target >> 16),
                           static_cast<uint8_t>(target >> 8), static_cast<uint8_t>(target)};
    out.insert(out.end(), be, be + 4);
    prev_ = data[i + 4];
    i += 5;
    plainStart = i;
  }
  main.insert(main.end(), data + plainStart, data + i);
  ip_ += i;
  return i;
}

void CBcj2Encoder::Encode(const uint8_t *data, uint32_t size, uint64_t memberEnd) {
  memberEnd_ = memberEnd;
  // Finish the tail left by the previous piece with up to 8 new bytes, so
  // that a candidate in it sees its whole operand.
  while (tailSize_ != 0 && size != 0) {
    const uint32_t take = std::min<uint32_t>(size, sizeof(tail_) - tailSize_);
    std::memcpy(tail_ + tailSize_, data, take);
    const uint32_t had = tailSize_;
    tailSize_ += take;
    const uint32_t done = Process(tail_, tailSize_, false);
    if (done < had) {
      // Still not enough bytes for the candidate's operand.
      std::memmove(tail_, tail_ + done, tailSize_ - done);
      tailSize_ -= done;
      data += take;
      size -= take;
      continue;
    }
    // The tail is done and perhaps some of the new bytes with it.
    const uint32_t usedNew = done - had;
    tailSize_ = 0;
    data += usedNew;
    size -= usedNew;
  }
  const uint32_t done = Process(data, size, false);
  std::memcpy(tail_ + tailSize_, data + done, size - done);
  tailSize_ += size - done;
}

void CBcj2Encoder::Finish() {
  Process(tail_, tailSize_, true);
  tailSize_ = 0;
  for (int k = 0; k < 5; ++k) ShiftLow();
}
