// Test inputs shared by the converter tests: slices of real x86-64 code
// (Wine's PE files, when installed) and synthetic buffers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

// Folder of Wine's x86-64 PE files; real code for the x86 and BCJ2 tests.
constexpr const char *kWinePeDir = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";

// Up to `size` bytes from `offset` of the Wine PE file `name`; empty when
// the file is missing.
std::vector<uint8_t> ReadWinePe(const std::string &name, uint64_t offset, uint32_t size);

// Deterministic pseudo-random bytes.
std::vector<uint8_t> RandomBytes(uint32_t size, uint32_t seed);

}  // namespace testdata
