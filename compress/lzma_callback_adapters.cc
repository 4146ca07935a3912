/*
 * Each callback casts the engine's callback pointer back to its adapter, which works because
 * Callback is the adapter's first member, forwards the call to the wrapped reader, writer or
 * progress object, and keeps that call's HRESULT in Res; the read and write adapters also add up
 * the bytes moved in Processed. The constructors bind each function into the adapter's Callback.
 */
#include "compress/lzma_callback_adapters.h"

#include "common/stream_utils.h"
#include "compress/result_convert.h"

namespace NCompress {
namespace {

// Readers take 32-bit sizes; asking for more than 2^31 at once gains nothing.
constexpr size_t kMaxReadSize = 0x80000000u;

int ReadCallback(ILzmaInStream *self, void *data, size_t *size) {
  auto *me = reinterpret_cast<CReadCallbackAdapter *>(self);
  // Requests above kMaxReadSize are clamped, so the engine can get fewer bytes than it asked for;
  // *size tells it the real count.
  const uint32_t want = static_cast<uint32_t>(*size > kMaxReadSize ? kMaxReadSize : *size);
  uint32_t got = 0;
  me->Res = me->Reader->Read(data, want, &got);
  *size = got;
  me->Processed += got;
  return me->Res == S_OK ? kSdkOk : HResultToSdk(me->Res, kSdkErrorRead);
}

size_t WriteCallback(ILzmaOutStream *self, const void *data, size_t size) {
  auto *me = reinterpret_cast<CWriteCallbackAdapter *>(self);
  // With no writer the data is dropped but still counted as written, so the engine keeps decoding.
  if (me->Writer != nullptr) {
    me->Res = WriteFully(me->Writer, data, size);
    // Returning 0 tells the engine that the write failed, and Processed is not advanced.
    if (me->Res != S_OK) return 0;
  } else {
    me->Res = S_OK;
  }
  me->Processed += size;
  return size;
}

int ProgressCallback(ILzmaProgress *self, uint64_t inSize, uint64_t outSize) {
  auto *me = reinterpret_cast<CProgressCallbackAdapter *>(self);
  // kLzmaNoValue means the size is unknown and is passed on as a null pointer.
  me->Res = me->Progress->ReportSizes(inSize == kLzmaNoValue ? nullptr : &inSize,
                                      outSize == kLzmaNoValue ? nullptr : &outSize);
  return HResultToSdk(me->Res, kSdkErrorProgress);
}

}  // namespace

CReadCallbackAdapter::CReadCallbackAdapter(IByteReader *reader) : Callback{ReadCallback}, Reader(reader) {}
CWriteCallbackAdapter::CWriteCallbackAdapter(IByteWriter *writer) : Callback{WriteCallback}, Writer(writer) {}
CProgressCallbackAdapter::CProgressCallbackAdapter(IRatioProgress *progress)
    : Callback{ProgressCallback}, Progress(progress) {}

}  // namespace NCompress
