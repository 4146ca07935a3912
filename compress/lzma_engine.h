// LZMA (the 7z "LZMA" method) decode engine on liblzma's raw LZMA1 decoder.
//
// The coder adaptor drives this engine step by step: each Decode call gets
// the input bytes at hand and an output window, and reports how much input it
// used, how much output it made, and a status saying what it knows about the
// stream end. liblzma has no such statuses, so they are derived here:
//
//  - "strict" streams (a known size that must be met exactly) run with
//    LZMA_FILTER_LZMA1EXT, the known size and LZMA_LZMA1EXT_ALLOW_EOPM: liblzma
//    then checks at the size that the range coder ended cleanly or that an
//    end marker follows, and rejects an end marker anywhere else;
//  - all other streams run with an unknown size (end marker required). A
//    known size then only limits the output: once it is reached we stop
//    without judging what follows, as a decoder told to "finish anywhere"
//    must. liblzma reads one symbol ahead of a full output buffer; a data
//    error met there lies beyond the wanted output and is not reported.
//
// Input use is exact (liblzma consumes input byte by byte as it decodes), so
// the caller's "processed input" count can check for data after the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lzma.h>

#include "compress/sdk_codes.h"

namespace NCompress {

constexpr uint32_t kLzmaPropsSize = 5;
constexpr uint32_t kLzmaMinDictSize = 4096;

class CLzmaEngine {
 public:
  CLzmaEngine();
  ~CLzmaEngine();
  CLzmaEngine(const CLzmaEngine &) = delete;
  CLzmaEngine &operator=(const CLzmaEngine &) = delete;

  // Validates the 5 property bytes and allocates the decoder (state and
  // dictionary) through AlignedAllocator. Returns an engine result code.
  int SetProps(const uint8_t *props, uint32_t size);
  bool HasProps() const { return hasProps_; }
  uint32_t DictSize() const { return options_.dict_size; }

  // Starts a new stream. strict: the stream must end exactly at size.
  int StartStream(bool hasSize, uint64_t size, bool strict);

  // One decode step. *inUsed and *outMade are always set.
  int Decode(uint8_t *out, size_t outRoom, size_t *outMade, const uint8_t *in, size_t inSize,
             size_t *inUsed, ELzmaStatus *status);

 private:
  int InitDecoder(bool hasSize, uint64_t size, bool allowEndMark);

  lzma_stream stream_;
  lzma_options_lzma options_;
  bool hasProps_ = false;
  bool hasSize_ = false;
  bool strict_ = false;
  uint64_t size_ = 0;
  uint64_t produced_ = 0;
};

}  // namespace NCompress
