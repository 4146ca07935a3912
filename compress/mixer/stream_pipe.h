// The in-memory pipe of one bond between two coders running on different
// threads. The pipe owns no buffer: a Write offers the writer's own buffer
// and blocks until the reader has copied all of it straight into the
// reader's buffers (or has gone away), so every byte is copied once.
//
// Events order every access to the shared fields: the writer touches
// PendingData/PendingSize only before it sets ReaderMayGo, the reader only
// while the writer waits; each pipe is used by exactly two threads.
#pragma once

#include "common/stream_interfaces.h"
#include "platform/threads.h"

class CStreamPipe {
 public:
  CAutoResetEvent WriterMayGo;    // the reader has taken all offered bytes
  CManualResetEvent ReaderMayGo;  // the writer has offered bytes (or closed)
  CManualResetEvent ReaderGone;   // the reader's end was released

  bool WriteCut = false;  // sticky: the reader left before taking anything of a write
  bool MustWait = true;   // the reader waits for ReaderMayGo before its next read
  UInt32 PendingSize = 0;
  const Byte *PendingData = nullptr;
  UInt64 PassedTotal = 0;

  HRESULT CreateEvents();
  // Events unsignalled and fields as for a fresh pair of ends.
  HRESULT Reset();
  void ResetState();

  HRESULT Read(void *data, UInt32 size, UInt32 *processed);
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed);
  // Called by the final Release of each end.
  void ReaderReleased();
  void WriterReleased();
};

// The reading end: its final Release tells a blocked writer that nobody
// will take its data.
class CPipeReader : public IByteReader {
 public:
  explicit CPipeReader(CStreamPipe *pipe) : _pipe(pipe) {}
  ~CPipeReader() { _pipe->ReaderReleased(); }
  COMPONENT_ANSWERS(IByteReader)
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override {
    return _pipe->Read(data, size, processed);
  }

 private:
  CStreamPipe *_pipe;  // the mixer owns the pipe and keeps it beyond both ends
};

// The writing end: its final Release is the end of the stream for the reader.
class CPipeWriter : public IByteWriter {
 public:
  explicit CPipeWriter(CStreamPipe *pipe) : _pipe(pipe) {}
  ~CPipeWriter() { _pipe->WriterReleased(); }
  COMPONENT_ANSWERS(IByteWriter)
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    return _pipe->Write(data, size, processed);
  }

 private:
  CStreamPipe *_pipe;
};
