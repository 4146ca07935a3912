// CRC-32 (reflected, polynomial 0xEDB88320, initial value 0xFFFFFFFF, final
// inversion), the checksum of 7z headers, folders and items. liblzma's
// lzma_crc32 computes exactly this one with its own built-in tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NCompress {

// Start-up hook in the place where a table would be generated. liblzma's
// tables are constant data, so there is nothing to build; the call stays so
// the start-up order reads the same on every platform.
void Crc32GenerateTable();

// Continues a CRC over more bytes: crc is the value returned for the bytes
// before (0 for none); the result is the finished CRC of everything so far.
uint32_t Crc32Update(uint32_t crc, const void *data, size_t size);

inline uint32_t Crc32Calc(const void *data, size_t size) { return Crc32Update(0, data, size); }

}  // namespace NCompress
