/*
 * Produces deterministic buffers shaped like machine code for several architectures, plus slowly
 * changing sample data. The code generators start from testdata::RandomBytes and overwrite chosen
 * positions with branch-like patterns. A CChooser built from the same seed makes every choice, so
 * a given size and seed always yield the same buffer. Samples builds its bytes from the chooser
 * alone.
 */
#include "synthetic_code.h"

#include "test_data.h"

namespace synthetic {
namespace {

// Small deterministic generator for choices (the bytes themselves come from
// testdata::RandomBytes).
class CChooser {
 public:
  // Mixes the seed into the starting state.
  explicit CChooser(uint32_t seed) : x_(seed * 2654435761u + 12345) {}
  uint32_t Next() {
    // A linear congruential step; the low 8 bits, the weakest of such a generator, are dropped.
    x_ = x_ * 1664525u + 1013904223u;
    return x_ >> 8;
  }
  // True for roughly p out of every 100 values, so Percent(70) holds about 70% of the time.
  bool Percent(uint32_t p) { return Next() % 100 < p; }

 private:
  uint32_t x_;
};

}  // namespace

std::vector<uint8_t> X86Code(uint32_t size, uint32_t seed) {
  // Opcodes, near-target top bytes and 0F prefixes crowded together, so that
  // opcodes fall inside each other's operands at every distance.
  static const uint8_t kAlphabet[] = {0xE8, 0xE8, 0xE8, 0xE9, 0xE9, 0x00, 0x00, 0x00,
                                      0xFF, 0xFF, 0xFF, 0x0F, 0x85, 0x12, 0x80, 0x01};
  std::vector<uint8_t> data = testdata::RandomBytes(size, seed);
  CChooser choose(seed);
  // About 70% of bytes take an alphabet entry; the repeated entries make E8, E9, 00 and FF the
  // most frequent.
  for (uint8_t &b : data)
    if (choose.Percent(70)) b = kAlphabet[choose.Next() % sizeof(kAlphabet)];
  return data;
}

std::vector<uint8_t> PpcCode(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> data = testdata::RandomBytes(size, seed);
  CChooser choose(seed);
  // Only whole 4-byte words are touched; a tail shorter than 4 bytes stays random.
  for (uint32_t i = 0; i + 4 <= size; i += 4) {
    if (!choose.Percent(50)) continue;
    // The first byte becomes 0x48 to 0x4B, keeping its two low random bits.
    data[i] = static_cast<uint8_t>(0x48 | (data[i] & 3));
    // Mostly "bl"; sometimes "b"/"bla" which must stay untouched.
    data[i + 3] = static_cast<uint8_t>((data[i + 3] & 0xFC) | (choose.Percent(80) ? 1 : 2));
  }
  return data;
}

std::vector<uint8_t> Ia64Code(uint32_t size, uint32_t seed) {
  static const uint8_t kTemplates[] = {0x10, 0x11, 0x12, 0x13, 0x16, 0x17, 0x18,
                                       0x19, 0x1C, 0x1D, 0x00, 0x14};
  std::vector<uint8_t> data = testdata::RandomBytes(size, seed);
  CChooser choose(seed);
  // Each whole 16-byte bundle gets a template from the list in its low five bits; its top three
  // bits stay random.
  for (uint32_t i = 0; i + 16 <= size; i += 16) {
    uint8_t *bundle = data.data() + i;
    bundle[0] = static_cast<uint8_t>((bundle[0] & 0xE0) | kTemplates[choose.Next() % sizeof(kTemplates)]);
    for (uint32_t slot = 0; slot < 3; ++slot) {
      if (!choose.Percent(60)) continue;
      // Slots are 41 bits wide and follow the 5 template bits, starting at bits 5, 46 and 87.
      const uint32_t base = 5 + 41 * slot;
      auto setBits = [&](uint32_t first, uint32_t count, uint32_t value) {
        for (uint32_t k = 0; k < count; ++k) {
          // Bits are numbered little-endian across the bundle, with bit b in byte b/8 at position
          // b%8; for example, slot 1's bit 37 is bit 83, which is byte 10, bit 3.
          const uint32_t bit = base + first + k;
          const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
          if ((value >> k) & 1) bundle[bit >> 3] |= mask;
          else bundle[bit >> 3] &= static_cast<uint8_t>(~mask);
        }
      };
      setBits(37, 4, 5);                           // major opcode 5: IP-relative call
      setBits(9, 3, choose.Percent(85) ? 0 : 1);   // btype
    }
  }
  return data;
}

std::vector<uint8_t> ArmCode(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> data = testdata::RandomBytes(size, seed);
  CChooser choose(seed);
  for (uint32_t i = 0; i + 4 <= size; i += 4)
    if (choose.Percent(50)) data[i + 3] = choose.Percent(90) ? 0xEB : 0xEA;
  return data;
}

std::vector<uint8_t> ArmThumbCode(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> data = testdata::RandomBytes(size, seed);
  CChooser choose(seed);
  // Steps by 2, so candidates also start at odd halfwords and may overlap the previous one.
  for (uint32_t i = 0; i + 4 <= size; i += 2) {
    if (!choose.Percent(30)) continue;
    // Forces the top five bits of both high bytes and keeps their low three bits random.
    data[i + 1] = static_cast<uint8_t>(0xF0 | (data[i + 1] & 7));
    data[i + 3] = static_cast<uint8_t>(0xF8 | (data[i + 3] & 7));
    if (choose.Percent(10)) data[i + 3] = 0xE8;  // a near miss
  }
  return data;
}

std::vector<uint8_t> SparcCode(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> data = testdata::RandomBytes(size, seed);
  CChooser choose(seed);
  for (uint32_t i = 0; i + 4 <= size; i += 4) {
    if (!choose.Percent(50)) continue;
    if (choose.Percent(50)) {
      // Half of the chosen words start with 0x40 and have the next byte's top two bits cleared;
      // the other half start with 0x7F and have those bits set. In 10% of each kind the second
      // byte is left as it was.
      data[i] = 0x40;
      data[i + 1] &= static_cast<uint8_t>(choose.Percent(90) ? 0x3F : 0xFF);
    } else {
      data[i] = 0x7F;
      data[i + 1] |= static_cast<uint8_t>(choose.Percent(90) ? 0xC0 : 0x00);
    }
  }
  return data;
}

std::vector<uint8_t> Samples(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  CChooser choose(seed);
  uint8_t channel[4] = {10, 100, 200, 50};
  for (uint32_t i = 0; i < size; ++i) {
    // Four interleaved channels, each a random walk that moves by -3 to +3 per sample and wraps
    // within uint8_t; for example, channel 0 starts at 10.
    uint8_t &c = channel[i % 4];
    c = static_cast<uint8_t>(c + static_cast<int>(choose.Next() % 7) - 3);
    data[i] = c;
  }
  return data;
}

}  // namespace synthetic
