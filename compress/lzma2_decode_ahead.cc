#include "compress/lzma2_decode_ahead.h"

#include <atomic>

#include "compress/sdk_codes.h"
#include "platform/threads.h"

namespace NCompress {
namespace {

// One step buffer on its way from the decoder to the writer.
struct CStepSlot {
  uint8_t *Buffer = nullptr;
  size_t Size = 0;
  uint64_t InUsed = 0;  // the decoder's input position once this step was decoded
  bool End = false;     // no data: the decoder has returned DecoderResult
  CAutoResetEvent Filled;
  CAutoResetEvent Free;
};

struct CAhead;

// Callback records with their owner behind them.
struct COutHook {
  ILzmaOutStream Out;  // first, so the callback recovers the hook from it
  CAhead *Owner;
};
struct CBuffersHook {
  ILzmaStepBuffers Buffers;
  CAhead *Owner;
};

// The decoder's side: its job writes into this record, which hands each
// full step to the writer and continues in the other buffer.
struct CAhead {
  COutHook OutHook{{&CAhead::Write}, this};
  CBuffersHook BuffersHook{{&CAhead::Next}, this};
  CStepSlot Slots[2];
  unsigned Current = 0;  // the slot the decoder fills
  std::atomic<bool> Stop{false};
  const CLzma2Job *Job = nullptr;
  CLzma2Input *Input = nullptr;
  CLzma2Engine *Engine = nullptr;
  uint32_t OutStep = 0;
  CLzma2Position DecoderPos;
  int DecoderResult = kSdkOk;

  // Publishes the current slot and takes the other one once it is written.
  void Hand(size_t size) {
    CStepSlot &slot = Slots[Current];
    slot.Size = size;
    slot.InUsed = DecoderPos.InUsed;
    slot.Filled.Set();
    Current ^= 1;
    Slots[Current].Free.Wait();
  }

  static size_t Write(ILzmaOutStream *self, const void *, size_t size) {
    CAhead *ahead = reinterpret_cast<COutHook *>(self)->Owner;
    if (ahead->Stop.load(std::memory_order_acquire)) return 0;
    ahead->Hand(size);
    // The writer may have failed on an earlier step meanwhile; either way
    // the decoder must stop as a failed write would stop it.
    return ahead->Stop.load(std::memory_order_acquire) ? 0 : size;
  }

  static uint8_t *Next(ILzmaStepBuffers *self) {
    CAhead *ahead = reinterpret_cast<CBuffersHook *>(self)->Owner;
    return ahead->Slots[ahead->Current].Buffer;
  }

  static UInt32 DecoderMain(void *param) {
    CAhead *ahead = static_cast<CAhead *>(param);
    CLzma2Job job = *ahead->Job;
    job.Out = &ahead->OutHook.Out;
    job.Progress = nullptr;  // reported by the writer, step by step
    ahead->DecoderResult = Lzma2DecodeSingle(job, ahead->Input, ahead->Engine, ahead->Slots[0].Buffer,
                                             ahead->OutStep, &ahead->DecoderPos, &ahead->BuffersHook.Buffers);
    CStepSlot &last = ahead->Slots[ahead->Current];
    last.End = true;
    last.Filled.Set();
    return 0;
  }
};

}  // namespace

int Lzma2DecodeAhead(const CLzma2Job &job, CLzma2Input *input, CLzma2Engine *engine, uint8_t *outBuf,
                     uint8_t *spareBuf, uint32_t outStep, CLzma2Position *pos, bool *ran) {
  *ran = false;
  CAhead ahead;
  ahead.Slots[0].Buffer = outBuf;
  ahead.Slots[1].Buffer = spareBuf;
  for (CStepSlot &slot : ahead.Slots)
    if (slot.Filled.Create() != S_OK || slot.Free.Create() != S_OK) return kSdkOk;
  ahead.Slots[1].Free.Set();  // the decoder starts in slot 0 and may go on in slot 1
  ahead.Job = &job;
  ahead.Input = input;
  ahead.Engine = engine;
  ahead.OutStep = outStep;
  ahead.DecoderPos = *pos;

  CThread decoder;
  if (decoder.Create(&CAhead::DecoderMain, &ahead) != S_OK) return kSdkOk;
  *ran = true;

  int failure = kSdkOk;
  for (unsigned k = 0;; k ^= 1) {
    CStepSlot &slot = ahead.Slots[k];
    slot.Filled.Wait();
    if (slot.End) break;
    if (failure == kSdkOk) {
      pos->InUsed = slot.InUsed;
      failure = Lzma2WriteOut(job, slot.Buffer, slot.Size, pos);
      if (failure != kSdkOk) ahead.Stop.store(true, std::memory_order_release);
    }
    slot.Free.Set();
  }
  decoder.Wait();
  if (failure != kSdkOk) return failure;
  // The decoder's last call of the writer (the final, possibly empty step)
  // came after its last hand-over; its position is the final one.
  pos->InUsed = ahead.DecoderPos.InUsed;
  if (ahead.DecoderPos.OutDone != pos->OutDone) return kSdkErrorWrite;  // cannot happen
  return ahead.DecoderResult;
}

}  // namespace NCompress
