// Single-threaded LZMA2 decoding with the writing taken off the decoder's
// thread. A stream that cannot be cut into independent pieces (one
// dictionary for the whole stream) still has two kinds of work: the
// decompression, and what the writer does with the output (checksums, file
// writes). Here a helper thread decodes into one of two step buffers while
// the calling thread writes the other one and reports progress, so the two
// overlap on two cores.
//
// The calling thread keeps every call of job.Out and job.Progress, in the
// same order and with the same positions as Lzma2DecodeSingle; the helper
// only reads the input. Output, result and consumed input are those of
// Lzma2DecodeSingle. A writer or progress failure stops the helper at its
// next step.
#pragma once

#include <cstdint>

#include "compress/lzma2_engine.h"
#include "compress/lzma2_input.h"
#include "compress/lzma2_single.h"

namespace NCompress {

// spareBuf holds outStep + 1 bytes like outBuf. *ran is false when the
// helper thread could not be started: nothing was decoded then.
int Lzma2DecodeAhead(const CLzma2Job &job, CLzma2Input *input, CLzma2Engine *engine, uint8_t *outBuf,
                     uint8_t *spareBuf, uint32_t outStep, CLzma2Position *pos, bool *ran);

}  // namespace NCompress
