// Callback records through which the LZMA2 decoder reads, writes and reports
// progress. Each record's first member is its function, so an adaptor can
// embed the record first in its own struct and recover itself from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NCompress {

struct ILzmaInStream {
  // In: *size bytes wanted; out: bytes read (0 = end). Returns a result code.
  int (*Read)(ILzmaInStream *self, void *data, size_t *size);
};

struct ILzmaOutStream {
  // Returns the bytes written; fewer than size means the writer failed.
  size_t (*Write)(ILzmaOutStream *self, const void *data, size_t size);
};

// kLzmaNoValue means "not known" in progress reports.
constexpr uint64_t kLzmaNoValue = UINT64_MAX;

struct ILzmaProgress {
  // Returns 0 to go on, another result code to stop.
  int (*Progress)(ILzmaProgress *self, uint64_t inSize, uint64_t outSize);
};

}  // namespace NCompress
