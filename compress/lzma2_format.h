// Facts of the LZMA2 stream format that the decoders need without decoding:
// the dictionary size behind the property byte, and the chunk headers.
//
// An LZMA2 stream is a sequence of chunks ended by a 0x00 byte. A chunk starts
// with a control byte:
//   0x00        end of stream
//   0x01        uncompressed chunk, dictionary reset
//   0x02        uncompressed chunk, no reset
//   0x03..0x7F  invalid
//   0x80..0xFF  LZMA chunk; bits 5-6 say what is reset (0 nothing, 1 state,
//               2 state + new properties, 3 everything incl. the dictionary);
//               bits 0-4 are bits 16-20 of (unpacked size - 1)
// Uncompressed chunks carry a 2-byte big-endian (size - 1) and the data. LZMA
// chunks carry 2 bytes of (unpacked size - 1), 2 bytes of (packed size - 1),
// one properties byte when they set new properties, and the packed data.
// Chunks that reset the dictionary (0x01 and 0xE0..0xFF) make everything after
// them independent of what came before: the multi-threaded decoder cuts there.
#pragma once

#include <cstdint>

namespace NCompress {

constexpr uint8_t kLzma2MaxProp = 40;
constexpr uint32_t kLzma2MaxHeaderSize = 6;

// Dictionary size for property p <= 40: (2 | (p & 1)) << (p / 2 + 11);
// p = 40 stands for 0xFFFFFFFF.
uint32_t Lzma2DictSize(uint8_t prop);

inline bool Lzma2IsEnd(uint8_t control) { return control == 0x00; }
inline bool Lzma2IsValidControl(uint8_t control) { return control <= 2 || control >= 0x80; }
inline bool Lzma2ResetsDict(uint8_t control) { return control == 0x01 || control >= 0xE0; }

// Header size (control byte included) of a chunk with a valid, non-end control.
inline uint32_t Lzma2HeaderSize(uint8_t control) {
  return control < 0x80 ? 3 : (control >= 0xC0 ? 6 : 5);
}

struct CLzma2ChunkSizes {
  uint32_t Unpacked;
  uint32_t Packed;  // payload bytes after the header
};

// header holds Lzma2HeaderSize(header[0]) bytes.
CLzma2ChunkSizes Lzma2ParseHeader(const uint8_t *header);

}  // namespace NCompress
