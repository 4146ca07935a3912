// Input of a single-threaded LZMA2 decode: first bytes already read by
// someone else (the multi-threaded decoder hands over what it read ahead when
// it has to finish a stream on one thread), then the read callback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compress/lzma2_callbacks.h"

namespace NCompress {

class CLzma2Input {
 public:
  CLzma2Input(ILzmaInStream *reader, uint8_t *buffer, size_t bufferSize)
      : reader_(reader), buffer_(buffer), bufferSize_(bufferSize) {}

  struct CSpan {
    const uint8_t *Data;
    size_t Size;
  };
  // Bytes to decode before anything is read; the spans must outlive this.
  void SetPrefix(const CSpan *spans, unsigned count) {
    prefix_ = spans;
    numPrefix_ = count;
  }
  // No reads at all: the reader already ended or failed with readResult.
  void MarkEnded(int readResult) {
    ended_ = true;
    readResult_ = readResult;
  }

  // The next span of input; false when the input has ended.
  bool Next(const uint8_t **data, size_t *size);
  // The result of the read that ended the input (0 = a clean end).
  int ReadResult() const { return readResult_; }

 private:
  ILzmaInStream *reader_;
  uint8_t *buffer_;
  size_t bufferSize_;
  const CSpan *prefix_ = nullptr;
  unsigned numPrefix_ = 0;
  unsigned nextPrefix_ = 0;
  bool ended_ = false;
  int readResult_ = 0;
};

}  // namespace NCompress
