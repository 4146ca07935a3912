// One coder inside the mixer, with the worker thread that runs it when it
// is not the main coder. The worker persists across Code calls: it waits
// for GoEvent, runs one Code call, sets DoneEvent, and ends when told to
// exit (when the mixer is destroyed).
#pragma once

#include "common/coder_interfaces.h"
#include "common/vectors.h"
#include "platform/threads.h"

class CCoderThread {
 public:
  CCoderThread() = default;
  CCoderThread(const CCoderThread &) = delete;
  CCoderThread &operator=(const CCoderThread &) = delete;
  // Ends the worker (Exit, GoEvent, wait), then releases coder and streams.
  ~CCoderThread();

  CAutoResetEvent GoEvent;
  CAutoResetEvent DoneEvent;
  CThread Thread;
  bool Exit = false;

  CRef<IStreamCoder> Coder;
  CRef<IMultiStreamCoder> MultiCoder;
  UInt32 StreamCount = 1;

  UInt64 OutputSize = 0;
  const UInt64 *OutputSizeGiven = nullptr;  // &OutputSize or null
  CGrowVector<UInt64> InputSizes;
  CGrowVector<const UInt64 *> InputSizeGiven;  // into InputSizes, or null
  bool Finish = false;

  CGrowVector<IByteReader *> InputPtrs;
  CGrowVector<IByteWriter *> OutputPtrs;
  bool Encoding = false;
  HRESULT Result = S_OK;

  CGrowVector<CRef<IByteReader>> Inputs;   // one per packed-side stream
  CGrowVector<CRef<IByteWriter>> Outputs;  // one: the unpacked side

  // The coder object that answers optional interfaces.
  IUnknown *CoderObject() const;

  // Creates the events (or resets them) and the thread if there is none.
  HRESULT Prepare();
  // Lets the worker run one Code call.
  HRESULT Start();
  HRESULT WaitDone() { return DoneEvent.Wait(); }

  // Runs one Code call on the current thread and releases every stream
  // slot afterwards: releasing a pipe end tells the coder at the other end
  // that this side is finished. An exception escaping the coder counts as
  // E_FAIL, so that the slots are still released and no neighbour waits
  // forever.
  void RunCode(IRatioProgress *progress);

  // Drops every stream slot without running the coder.
  void ReleaseStreams();

 private:
  static UInt32 WorkerMain(void *param);
  void WorkerLoop();
};
