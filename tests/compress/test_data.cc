/*
 * Loads slices of installed PE files and generates seeded pseudo-random bytes for the converter
 * tests.
 */
#include "test_data.h"

#include <cstdio>

namespace testdata {

std::vector<uint8_t> ReadWinePe(const std::string &name, uint64_t offset, uint32_t size) {
  std::vector<uint8_t> data;
  const std::string path = std::string(kWinePeDir) + "/" + name;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return data;
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0) {
    data.resize(size);
    // Shrinks the vector to what fread returned, so a slice running past the end of the file comes
    // back short; a failed seek leaves it empty.
    data.resize(std::fread(data.data(), 1, size, f));
  }
  std::fclose(f);
  return data;
}

std::vector<uint8_t> RandomBytes(uint32_t size, uint32_t seed) {
  std::vector<uint8_t> data(size);
  // A 64-bit xorshift, where each output byte is bits 24 to 31 of the state.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (uint8_t &b : data) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<uint8_t>(x >> 24);
  }
  return data;
}

}  // namespace testdata
