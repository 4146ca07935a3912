/*
 * Hands a writer's buffer to a reader on another thread. Write publishes the pointer and size,
 * wakes the reader, and blocks until WriterMayGo or ReaderGone is signalled. Read copies from the
 * pending bytes and wakes the writer once they are used up. Releasing the writer's end closes the
 * stream, and releasing the reader's end frees a blocked writer.
 */
#include "compress/mixer/stream_pipe.h"

#include <cstring>

#include "platform/event_wait.h"

HRESULT CStreamPipe::CreateEvents() {
  RETURN_IF_NOT_OK(WriterMayGo.Create());
  RETURN_IF_NOT_OK(ReaderMayGo.Create());
  return ReaderGone.Create();
}

HRESULT CStreamPipe::Reset() {
  RETURN_IF_NOT_OK(WriterMayGo.Reset());
  RETURN_IF_NOT_OK(ReaderMayGo.Reset());
  RETURN_IF_NOT_OK(ReaderGone.Reset());
  ResetState();
  return S_OK;
}

void CStreamPipe::ResetState() {
  WriteCut = false;
  MustWait = true;
  PendingSize = 0;
  PendingData = nullptr;
  PassedTotal = 0;
}

HRESULT CStreamPipe::Read(void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  if (size == 0)
    return S_OK;
  if (MustWait) {
    RETURN_IF_NOT_OK(ReaderMayGo.Wait());
    MustWait = false;
  }
  const UInt32 n = size < PendingSize ? size : PendingSize;
  // After WriterReleased the pending size is zero, and since MustWait stays false, every later
  // read also returns zero bytes.
  if (n == 0)
    return S_OK;  // the writer has closed: end of stream
  std::memcpy(data, PendingData, n);
  PendingData += n;
  PassedTotal += n;
  PendingSize -= n;
  if (processed)
    *processed = n;
  if (PendingSize == 0) {
    // ReaderMayGo is cleared before the writer may run again, so the
    // writer's next offer cannot be lost.
    MustWait = true;
    RETURN_IF_NOT_OK(ReaderMayGo.Reset());
    RETURN_IF_NOT_OK(WriterMayGo.Set());
  }
  return S_OK;
}

HRESULT CStreamPipe::Write(const void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  if (size == 0)
    return S_OK;
  if (WriteCut)
    return S_WRITE_CUT;
  PendingData = static_cast<const Byte *>(data);
  PendingSize = size;
  RETURN_IF_NOT_OK(ReaderMayGo.Set());
  CEvent *events[2] = {&WriterMayGo, &ReaderGone};
  UInt32 which = 0;
  if (WaitForAnyEvent(events, 2, &which) != S_OK)
    return E_FAIL;
  // Example: a 100-byte write whose reader takes 64 bytes and then leaves returns 64. If the
  // reader leaves before taking any byte, the write returns S_WRITE_CUT, and so does every later
  // write.
  const UInt32 taken = size - PendingSize;
  if (taken == 0) {
    WriteCut = true;
    return S_WRITE_CUT;
  }
  if (processed)
    *processed = taken;
  return S_OK;
}

void CStreamPipe::ReaderReleased() { ReaderGone.Set(); }

void CStreamPipe::WriterReleased() {
  PendingSize = 0;
  PendingData = nullptr;
  ReaderMayGo.Set();
}
