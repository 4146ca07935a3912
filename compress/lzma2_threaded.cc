#include "compress/lzma2_threaded.h"

#include <cstring>
#include <new>

#include "compress/lzma2_decode_ahead.h"
#include "compress/lzma2_format.h"
#include "compress/lzma_ret.h"
#include "compress/sdk_codes.h"
#include "platform/threads.h"

namespace NCompress {
namespace {

// A piece may hold one partly read chunk beyond InBlockMax when it has to be
// handed to the single-threaded decoder: header plus at most 64 KiB payload.
constexpr uint64_t kPartialChunkMax = kLzma2MaxHeaderSize + 0x10000;
// liblzma's LZMA2 decoder state besides the dictionary (probabilities etc.).
constexpr uint64_t kEngineStateCost = 0x10000;

// One piece in flight. The calling thread fills a slot while no worker owns
// it; a worker owns it from taking the piece until it sets Done.
struct CSlot {
  uint8_t *In = nullptr;
  size_t InCap = 0;
  size_t InLen = 0;
  uint8_t *Out = nullptr;
  size_t OutCap = 0;
  size_t OutLen = 0;     // unpacked size announced by the chunk headers
  bool Final = false;    // the piece ends with the stream's end byte
  uint64_t InStart = 0;  // stream offset of the piece
  // Result, written by the worker before it sets Done.
  int Result = kSdkOk;
  size_t Produced = 0;
  size_t Consumed = 0;
  CAutoResetEvent Done;
};

struct CWorker {
  class CRun *Owner = nullptr;
  CLzma2Engine *Engine = nullptr;
  CAutoResetEvent Wake;  // set whenever there may be work, or at the end
  CThread Thread;
};

enum class EPieceEnd { kCut, kFinal, kTail, kNoMemory };

// WritePiece's answer for a piece that the single-threaded decoder must redo.
constexpr int kRedo = -1;
// Spans of a redo: the pieces in flight, a partly scanned piece, the rest of
// the read-ahead buffer.
constexpr unsigned kMaxWorkers = 64;
constexpr unsigned kMaxSpans = kMaxWorkers + 3;

class CRun {
 public:
  CRun(const CLzma2Job &job, const CLzma2DecSettings &settings, ILzmaInStream *in,
       const CAllocatorRecord *alloc, uint32_t workerDict)
      : job_(job), settings_(settings), in_(in), alloc_(alloc), workerDict_(workerDict) {}
  ~CRun();

  bool Setup(uint32_t numWorkers, uint32_t numSlots);
  int Decode(const CLzma2SingleResources &single, CLzma2Position *pos, bool *threaded);

  void WorkerLoop(CWorker *worker);

 private:
  bool PeekByte(uint8_t *b);
  int Take(CSlot *slot, size_t size);  // 0 ok, 1 input ended, 2 no memory
  bool Reserve(uint8_t **buf, size_t *cap, size_t keep, size_t need, size_t limit);
  EPieceEnd ScanPiece(CSlot *slot);
  void DecodePiece(CLzma2Engine *engine, CSlot *slot);
  void Dispatch();
  int WritePiece(CSlot *slot, CLzma2Position *pos);

  const CLzma2Job &job_;
  const CLzma2DecSettings &settings_;
  ILzmaInStream *in_;
  const CAllocatorRecord *alloc_;
  uint32_t workerDict_;
  CSlot *slots_ = nullptr;
  uint32_t numSlots_ = 0;
  CWorker *workers_ = nullptr;
  uint32_t numWorkers_ = 0;
  // Pieces are decoded in stream order: workers take the next one under the
  // lock. dispatched_ counts pieces filled, taken_ those a worker has.
  CCriticalSection lock_;
  uint64_t dispatched_ = 0;
  uint64_t taken_ = 0;
  bool quit_ = false;
  // Read-ahead buffer of the scanner.
  uint8_t *readBuf_ = nullptr;
  size_t readPos_ = 0;
  size_t readEnd_ = 0;
  bool inputEnded_ = false;
  int readResult_ = kSdkOk;
  uint64_t streamPos_ = 0;  // stream bytes moved into pieces
  uint64_t outBase_ = 0; // unpacked bytes of the pieces before the current one
};

UInt32 WorkerEntry(void *arg) {
  CWorker *worker = static_cast<CWorker *>(arg);
  worker->Owner->WorkerLoop(worker);
  return 0;
}

CRun::~CRun() {
  {
    CCriticalSectionLock hold(lock_);
    quit_ = true;
  }
  for (uint32_t i = 0; i < numWorkers_; i++) {
    CWorker &w = workers_[i];
    if (w.Thread.IsCreated()) {
      w.Wake.Set();
      w.Thread.Wait();
    }
    delete w.Engine;
  }
  delete[] workers_;
  for (uint32_t i = 0; i < numSlots_; i++) {
    alloc_->Free(alloc_, slots_[i].In);
    alloc_->Free(alloc_, slots_[i].Out);
  }
  delete[] slots_;
  alloc_->Free(alloc_, readBuf_);
}

bool CRun::Setup(uint32_t numWorkers, uint32_t numSlots) {
  readBuf_ = static_cast<uint8_t *>(alloc_->Alloc(alloc_, settings_.InBufSizeMt));
  slots_ = new (std::nothrow) CSlot[numSlots];
  workers_ = new (std::nothrow) CWorker[numWorkers];
  if (readBuf_ == nullptr || slots_ == nullptr || workers_ == nullptr) return false;
  numSlots_ = numSlots;
  numWorkers_ = numWorkers;
  for (uint32_t i = 0; i < numSlots_; i++)
    if (slots_[i].Done.Create() != S_OK) return false;
  for (uint32_t i = 0; i < numWorkers; i++) {
    CWorker &w = workers_[i];
    w.Owner = this;
    w.Engine = new (std::nothrow) CLzma2Engine(&PlainAllocator);
    if (w.Engine == nullptr || w.Wake.Create() != S_OK) return false;
    if (w.Thread.Create(WorkerEntry, &w) != S_OK) return false;
  }
  return true;
}

// Wake is sticky: a Dispatch between the check and the Wait is not missed.
void CRun::WorkerLoop(CWorker *worker) {
  for (;;) {
    CSlot *slot = nullptr;
    {
      CCriticalSectionLock hold(lock_);
      if (taken_ < dispatched_) {
        slot = &slots_[taken_++ % numSlots_];
      } else if (quit_) {
        return;
      }
    }
    if (slot == nullptr) {
      worker->Wake.Wait();
      continue;
    }
    DecodePiece(worker->Engine, slot);
    slot->Done.Set();
  }
}

void CRun::Dispatch() {
  {
    CCriticalSectionLock hold(lock_);
    dispatched_++;
  }
  for (uint32_t i = 0; i < numWorkers_; i++) workers_[i].Wake.Set();
}

// A piece that does not end the stream gets the end byte appended, so the
// decoder can confirm that the piece's chunks were complete and consistent.
void CRun::DecodePiece(CLzma2Engine *engine, CSlot *s) {
  s->Produced = 0;
  s->Consumed = 0;
  const uint32_t dict = s->OutLen < workerDict_ ? static_cast<uint32_t>(s->OutLen) : workerDict_;
  s->Result = engine->Start(dict);
  if (s->Result != kSdkOk) return;
  size_t used = 0, got = 0;
  lzma_ret ret = engine->Step(s->In, s->InLen, &used, s->Out, s->OutLen, &got);
  s->Consumed = used;
  s->Produced = got;
  bool endByteUsed = s->Final;
  if (ret == LZMA_OK && !s->Final && used == s->InLen) {
    static const uint8_t kEnd = 0;
    size_t endUsed = 0;
    ret = engine->Step(&kEnd, 1, &endUsed, s->Out + got, s->OutLen - got, &got);
    s->Produced += got;
    endByteUsed = endUsed == 1;
  }
  if (ret != LZMA_OK && ret != LZMA_STREAM_END)
    s->Result = LzmaRetToSdk(ret);
  else if (ret != LZMA_STREAM_END || !endByteUsed || s->Consumed != s->InLen ||
           s->Produced != s->OutLen)
    s->Result = kSdkErrorData;
}

bool CRun::PeekByte(uint8_t *b) {
  if (readPos_ == readEnd_) {
    if (inputEnded_) return false;
    size_t got = settings_.InBufSizeMt;
    const int res = in_->Read(in_, readBuf_, &got);
    if (res != kSdkOk) {
      inputEnded_ = true;
      readResult_ = res;
    } else if (got == 0) {
      inputEnded_ = true;
    }
    readPos_ = 0;
    readEnd_ = got;
    if (got == 0) return false;
  }
  *b = readBuf_[readPos_];
  return true;
}

bool CRun::Reserve(uint8_t **buf, size_t *cap, size_t keep, size_t need, size_t limit) {
  if (need <= *cap) return true;
  size_t newCap = *cap < (1u << 16) ? (1u << 16) : *cap * 2;
  if (newCap > limit) newCap = limit;
  if (newCap < need) newCap = need;
  uint8_t *fresh = static_cast<uint8_t *>(alloc_->Alloc(alloc_, newCap));
  if (fresh == nullptr) return false;
  if (keep != 0) std::memcpy(fresh, *buf, keep);
  alloc_->Free(alloc_, *buf);
  *buf = fresh;
  *cap = newCap;
  return true;
}

int CRun::Take(CSlot *s, size_t size) {
  const size_t limit = static_cast<size_t>(settings_.InBlockMax + kPartialChunkMax);
  if (!Reserve(&s->In, &s->InCap, s->InLen, s->InLen + size, limit)) return 2;
  while (size != 0) {
    uint8_t b;
    if (!PeekByte(&b)) return 1;
    size_t n = readEnd_ - readPos_;
    if (n > size) n = size;
    std::memcpy(s->In + s->InLen, readBuf_ + readPos_, n);
    readPos_ += n;
    s->InLen += n;
    streamPos_ += n;
    size -= n;
  }
  return 0;
}

EPieceEnd CRun::ScanPiece(CSlot *s) {
  s->InLen = 0;
  s->OutLen = 0;
  s->Final = false;
  s->InStart = streamPos_;
  bool hasChunks = false;
  for (;;) {
    uint8_t control;
    if (!PeekByte(&control)) return EPieceEnd::kTail;
    if (hasChunks && Lzma2ResetsDict(control) && s->OutLen >= settings_.MinPieceOut)
      return EPieceEnd::kCut;
    if (Lzma2IsEnd(control)) {
      if (Take(s, 1) == 2) return EPieceEnd::kNoMemory;
      s->Final = true;
      return EPieceEnd::kFinal;
    }
    if (!Lzma2IsValidControl(control)) return EPieceEnd::kTail;
    const size_t headerAt = s->InLen;
    int taken = Take(s, Lzma2HeaderSize(control));
    if (taken != 0) return taken == 2 ? EPieceEnd::kNoMemory : EPieceEnd::kTail;
    const CLzma2ChunkSizes sizes = Lzma2ParseHeader(s->In + headerAt);
    if (s->InLen + sizes.Packed > settings_.InBlockMax ||
        s->OutLen + sizes.Unpacked > settings_.OutBlockMax)
      return EPieceEnd::kTail;
    if (job_.HasOutSize && outBase_ + s->OutLen + sizes.Unpacked > job_.OutSize)
      return EPieceEnd::kTail;
    taken = Take(s, sizes.Packed);
    if (taken != 0) return taken == 2 ? EPieceEnd::kNoMemory : EPieceEnd::kTail;
    s->OutLen += sizes.Unpacked;
    hasChunks = true;
    if (job_.HasOutSize && outBase_ + s->OutLen == job_.OutSize) {
      // Only a stream that must end here, and does, is finished in parallel;
      // anything else at the output size follows the single-threaded rules.
      if (!job_.ExactFinish || !PeekByte(&control) || !Lzma2IsEnd(control))
      return EPieceEnd::kTail;
      if (Take(s, 1) == 2) return EPieceEnd::kNoMemory;
      s->Final = true;
      return EPieceEnd::kFinal;
    }
  }
}

// A piece that failed is not written: the single-threaded decoder redoes it
// from its start, so damaged data gives exactly the single-threaded output.
int CRun::WritePiece(CSlot *s, CLzma2Position *pos) {
  s->Done.Wait();
  if (s->Result != kSdkOk) return kRedo;
  pos->InUsed = s->InStart + s->Consumed;
  return Lzma2WriteOut(job_, s->Out, s->Produced, pos);
}

int CRun::Decode(const CLzma2SingleResources &single, CLzma2Position *pos, bool *threaded) {
  uint64_t next = 0;     // pieces handed to workers
  uint64_t written = 0;  // pieces written out (or given up)
  uint64_t redoFrom = 0;
  uint64_t cuts = 0;  // pieces that ended at a cut: the stream could be split
  int result = kSdkOk;
  CSlot *tailSlot = nullptr;
  for (;;) {
    if (next - written == numSlots_) {
      result = WritePiece(&slots_[written++ % numSlots_], pos);
      if (result == kRedo) redoFrom = written - 1;
      if (result != kSdkOk) break;
      continue;
    }
    CSlot *s = &slots_[next % numSlots_];
    const EPieceEnd end = ScanPiece(s);
    if (end == EPieceEnd::kNoMemory) {
      result = kSdkErrorMem;
      break;
    }
    if (end == EPieceEnd::kTail) {
      tailSlot = s;
      break;
    }
    if (!Reserve(&s->Out, &s->OutCap, 0, s->OutLen, static_cast<size_t>(settings_.OutBlockMax))) {
      result = kSdkErrorMem;
      break;
    }
    outBase_ += s->OutLen;
    Dispatch();
    next++;
    if (end == EPieceEnd::kCut) cuts++;
    if (end == EPieceEnd::kFinal) break;
  }
  // Every handed-over piece is waited for; after an error none is written.
  while (written < next) {
    CSlot *s = &slots_[written++ % numSlots_];
    if (result == kSdkOk) {
      result = WritePiece(s, pos);
      if (result == kRedo) redoFrom = written - 1;
    } else {
      s->Done.Wait();
    }
  }
  *threaded = cuts != 0;
  if (result == kSdkOk && tailSlot == nullptr) return kSdkOk;
  if (result != kSdkOk && result != kRedo) return result;

  // The rest of the stream on this thread: from the failed piece or from the
  // last cut, with every byte already read, then from the reader.
  const uint64_t first = result == kRedo ? redoFrom : next;
  CLzma2Input::CSpan spans[kMaxSpans];
  unsigned numSpans = 0;
  for (uint64_t k = first; k < next; k++) {
    const CSlot &s = slots_[k % numSlots_];
    spans[numSpans++] = {s.In, s.InLen};
  }
  if (tailSlot != nullptr) spans[numSpans++] = {tailSlot->In, tailSlot->InLen};
  spans[numSpans++] = {readBuf_ + readPos_, readEnd_ - readPos_};
  pos->InUsed = first < next ? slots_[first % numSlots_].InStart : tailSlot->InStart;
  CLzma2Input input(in_, single.InBuf, settings_.InBufSizeSingle);
  input.SetPrefix(spans, numSpans);
  if (inputEnded_) input.MarkEnded(readResult_);
  result = single.Engine->Start(single.DictSize);
  if (result != kSdkOk) return result;
  if (single.SpareOutBuf != nullptr) {
    bool ahead = false;
    result = Lzma2DecodeAhead(job_, &input, single.Engine, single.OutBuf, single.SpareOutBuf,
                              settings_.OutStepSingle, pos, &ahead);
    if (ahead) return result;
  }
  return Lzma2DecodeSingle(job_, &input, single.Engine, single.OutBuf, settings_.OutStepSingle, pos);
}

}  // namespace

int Lzma2DecodeThreaded(const CLzma2Job &job, const CLzma2DecSettings &settings, uint32_t dictSize,
                        ILzmaInStream *in, const CAllocatorRecord *bufAlloc,
                        const CLzma2SingleResources &single, CLzma2Position *pos, bool *threaded,
                        bool *ran) {
  *threaded = false;
  *ran = false;
  uint64_t workerDict = dictSize;
  if (workerDict > settings.OutBlockMax) workerDict = settings.OutBlockMax;
  // Workers that fit in the budget, each with a slot and a dictionary,
  // beside the read-ahead buffer and the single-threaded tail decoder's
  // buffers and dictionary. One slot more than workers, when it fits, lets
  // the calling thread fill the next piece and write a finished one while
  // every worker is busy.
  const uint64_t outSteps = single.SpareOutBuf != nullptr ? 2 : 1;
  const uint64_t fixed = uint64_t(settings.InBufSizeMt) + settings.InBufSizeSingle +
                         outSteps * settings.OutStepSingle + single.DictSize + kEngineStateCost;
  const uint64_t perSlot = settings.InBlockMax + kPartialChunkMax + settings.OutBlockMax;
  const uint64_t perWorker = perSlot + workerDict + kEngineStateCost;
  if (settings.MemoryBudget < fixed) return kSdkOk;
  uint64_t numWorkers = settings.NumThreads;
  const uint64_t byMemory = (settings.MemoryBudget - fixed) / perWorker;
  if (numWorkers > byMemory) numWorkers = byMemory;
  if (numWorkers > kMaxWorkers) numWorkers = kMaxWorkers;
  if (numWorkers < 2) return kSdkOk;
  const bool extraSlot = settings.MemoryBudget - fixed - numWorkers * perWorker >= perSlot;
  const uint64_t numSlots = numWorkers + (extraSlot ? 1 : 0);

  CRun run(job, settings, in, bufAlloc, static_cast<uint32_t>(workerDict));
  if (!run.Setup(static_cast<uint32_t>(numWorkers), static_cast<uint32_t>(numSlots)))
    return kSdkOk;
  *ran = true;
  return run.Decode(single, pos, threaded);
}

}  // namespace NCompress
