/*
 * Drives one engine over the input in steps, filling an output buffer of outStep bytes. Each full
 * buffer, and the last partial one, goes to Lzma2WriteOut, which writes it and reports progress.
 * The output-size limit shrinks each step's room. With an exact finish, one extra byte of room
 * lets an overshoot show up, and it is reported as a data error.
 */
#include "compress/lzma2_single.h"

#include "compress/lzma_ret.h"
#include "compress/sdk_codes.h"

namespace NCompress {

int Lzma2WriteOut(const CLzma2Job &job, const uint8_t *data, size_t size, CLzma2Position *pos) {
  // On a short write, OutDone counts only the bytes actually written, and progress is not
  // reported.
  if (size != 0) {
    const size_t written = job.Out->Write(job.Out, data, size);
    pos->OutDone += written;
    if (written != size) return kSdkErrorWrite;
  }
  if (job.Progress != nullptr) return job.Progress->Progress(job.Progress, pos->InUsed, pos->OutDone);
  return kSdkOk;
}

int Lzma2DecodeSingle(const CLzma2Job &job, CLzma2Input *input, CLzma2Engine *engine,
                      uint8_t *outBuf, uint32_t outStep, CLzma2Position *pos,
                      ILzmaStepBuffers *buffers) {
  const uint8_t *in = nullptr;
  size_t inLeft = 0;
  bool inputEnded = false;
  size_t outFill = 0;
  uint64_t made = pos->OutDone;  // output decoded so far, written or not

  for (;;) {
    // Without an exact finish, decoding stops once OutSize bytes are made, and the end byte is
    // never checked.
    if (job.HasOutSize && made == job.OutSize && !job.ExactFinish)
      return Lzma2WriteOut(job, outBuf, outFill, pos);
    if (inLeft == 0 && !inputEnded) inputEnded = !input->Next(&in, &inLeft);

    size_t room = outStep - outFill;
    bool atLimit = false;
    if (job.HasOutSize && job.OutSize - made <= room) {
      room = static_cast<size_t>(job.OutSize - made);
      atLimit = true;
    }
    // With an exact finish the decoder gets one byte more than wanted: it
    // must reach the end byte without using it.
    const size_t extra = atLimit && job.ExactFinish ? 1 : 0;
    size_t used = 0, got = 0;
    const lzma_ret ret = engine->Step(in, inLeft, &used, outBuf + outFill, room + extra, &got);
    in += used;
    inLeft -= used;
    pos->InUsed += used;
    made += got;
    outFill += got;

    // This is only reachable through the extra byte. For example, with OutSize 100 a 101st byte
    // means data past the end, and that byte is not written.
    if (job.HasOutSize && made > job.OutSize) {
      const int res = Lzma2WriteOut(job, outBuf, outFill - 1, pos);
      return res != kSdkOk ? res : kSdkErrorData;
    }
    if (ret != LZMA_OK) {
      const int res = Lzma2WriteOut(job, outBuf, outFill, pos);
      if (ret == LZMA_STREAM_END || res != kSdkOk) return res;
      return LzmaRetToSdk(ret);
    }
    // No step made progress and no more input will come, so either a read failed or the stream is
    // truncated.
    if (used == 0 && got == 0 && inLeft == 0 && inputEnded) {
      const int res = Lzma2WriteOut(job, outBuf, outFill, pos);
      if (res != kSdkOk) return res;
      return input->ReadResult() != 0 ? kSdkErrorRead : kSdkErrorInputEof;
    }
    if (used == 0 && got == 0 && inLeft != 0) return kSdkErrorData;  // cannot happen; no hang
    // The buffer is full or the last wanted byte is made. With buffers, the next step decodes into
    // a fresh buffer while the writer keeps this one.
    if (outFill == outStep || (atLimit && made == job.OutSize)) {
      const int res = Lzma2WriteOut(job, outBuf, outFill, pos);
      if (res != kSdkOk) return res;
      outFill = 0;
      if (buffers != nullptr) outBuf = buffers->Next(buffers);
    }
  }
}

}  // namespace NCompress
