// Single-threaded LZMA2 decoding from a restart point to the stream end:
// read, decode into an output step buffer, write each full step, report
// progress. Used for whole streams and for the tail of a stream that the
// multi-threaded decoder could not cut.
// With an exact finish the decoder must reach the stream's end byte right at
// OutSize (or anywhere when no size is given) and consumes it. Without one it
// stops as soon as OutSize bytes are out; how far liblzma has read ahead then
// (it may have taken the next chunk header) is left open.
#pragma once

#include <cstdint>

#include "compress/lzma2_callbacks.h"
#include "compress/lzma2_engine.h"
#include "compress/lzma2_input.h"

namespace NCompress {

struct CLzma2Job {
  ILzmaOutStream *Out = nullptr;
  ILzmaProgress *Progress = nullptr;  // optional
  bool HasOutSize = false;
  uint64_t OutSize = 0;       // of the whole stream
  bool ExactFinish = false;   // the stream must end exactly at OutSize / its end byte
};

// Where a decode step stands in the whole stream.
struct CLzma2Position {
  uint64_t InUsed = 0;   // stream bytes consumed by the decoder
  uint64_t OutDone = 0;  // bytes written
};

// Lets a writer keep a written step buffer for a while: after every full
// step has been written, decoding goes on in the buffer Next returns (of
// outStep + 1 bytes as well).
struct ILzmaStepBuffers {
  uint8_t *(*Next)(ILzmaStepBuffers *self);
};

// Decodes from *pos (a dictionary-reset point or the stream start) using
// engine; outBuf holds outStep + 1 bytes. Returns an engine result code and
// leaves *pos at where decoding stopped.
int Lzma2DecodeSingle(const CLzma2Job &job, CLzma2Input *input, CLzma2Engine *engine,
                      uint8_t *outBuf, uint32_t outStep, CLzma2Position *pos,
                      ILzmaStepBuffers *buffers = nullptr);

// Writes and reports one piece of output; shared with the threaded decoder.
int Lzma2WriteOut(const CLzma2Job &job, const uint8_t *data, size_t size, CLzma2Position *pos);

}  // namespace NCompress
