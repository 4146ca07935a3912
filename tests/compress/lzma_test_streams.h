// Test inputs for the LZMA and LZMA2 decoders, made with liblzma's encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NCompressTest {

using CBytes = std::vector<uint8_t>;

// Mixed data that compresses a bit but not too well: text-like runs, repeats
// at varying distances and some noise, deterministic for a seed.
CBytes MakeSampleData(size_t size, uint32_t seed = 1);

// Raw LZMA stream (no header); endMarker writes the end-of-payload marker.
CBytes EncodeLzma(const CBytes &data, bool endMarker, uint32_t dictSize = 1 << 20,
                  uint32_t lc = 3, uint32_t lp = 0, uint32_t pb = 2);
// The 5 property bytes that go with EncodeLzma's stream.
CBytes LzmaProps(uint32_t dictSize = 1 << 20, uint32_t lc = 3, uint32_t lp = 0, uint32_t pb = 2);

// Raw LZMA2 stream including its end byte.
CBytes EncodeLzma2(const CBytes &data, uint32_t dictSize = 1 << 20, uint32_t preset = 1);

// LZMA2 stream with a dictionary reset every blockSize bytes: each block is
// encoded as a stream of its own (which starts with a reset chunk); the
// streams are joined without their end bytes and one end byte closes all.
CBytes EncodeLzma2Blocks(const CBytes &data, size_t blockSize, uint32_t dictSize = 1 << 20,
                         uint32_t preset = 1);

// LZMA2 property byte for a dictionary size (the smallest that covers it).
uint8_t Lzma2PropFor(uint32_t dictSize);

}  // namespace NCompressTest
