/*
 * Drives one coder either on the calling thread or on a persistent worker. Prepare readies the
 * events and the thread before each run. Start wakes the worker, which calls RunCode and then
 * signals DoneEvent. The destructor ends the loop through Exit. RunCode gathers raw stream
 * pointers, calls whichever coder interface is set, and releases every stream afterwards.
 */
#include "compress/mixer/coder_thread.h"

CCoderThread::~CCoderThread() {
  if (Thread.IsCreated()) {
    // Exit is set before GoEvent, so the woken loop sees it and returns instead of running the
    // coder again.
    Exit = true;
    GoEvent.Set();
    Thread.Wait();
  }
}

IUnknown *CCoderThread::CoderObject() const {
  if (Coder)
    return Coder.Get();
  return MultiCoder.Get();
}

HRESULT CCoderThread::Prepare() {
  if (!GoEvent.IsCreated())
    RETURN_IF_NOT_OK(GoEvent.Create());
  if (!DoneEvent.IsCreated())
    RETURN_IF_NOT_OK(DoneEvent.Create());
  // Clearing both events means a signal left over from an earlier run cannot start the worker
  // early or end a WaitDone early.
  RETURN_IF_NOT_OK(GoEvent.Reset());
  RETURN_IF_NOT_OK(DoneEvent.Reset());
  Exit = false;
  if (!Thread.IsCreated())
    RETURN_IF_NOT_OK(Thread.Create(WorkerMain, this));
  return S_OK;
}

HRESULT CCoderThread::Start() {
  Exit = false;
  return GoEvent.Set();
}

UInt32 CCoderThread::WorkerMain(void *param) {
  static_cast<CCoderThread *>(param)->WorkerLoop();
  return 0;
}

void CCoderThread::WorkerLoop() {
  for (;;) {
    // A wait on a live event fails only when the system is broken; ending
    // the thread is then safer than spinning.
    if (GoEvent.Wait() != S_OK || Exit)
      return;
    RunCode(nullptr);
    DoneEvent.Set();
  }
}

void CCoderThread::RunCode(IRatioProgress *progress) {
  try {
    InputPtrs.Clear();
    for (UInt32 i = 0; i < Inputs.Size(); i++)
      InputPtrs.Add(Inputs[i].Get());
    OutputPtrs.Clear();
    for (UInt32 i = 0; i < Outputs.Size(); i++)
      OutputPtrs.Add(Outputs[i].Get());
    if (Coder)
      Result = Coder->Code(InputPtrs[0], OutputPtrs[0], InputSizeGiven[0], OutputSizeGiven, progress);
    else if (MultiCoder)
      Result = MultiCoder->Code(&InputPtrs[0], &InputSizeGiven[0], StreamCount, &OutputPtrs[0], &OutputSizeGiven,
                                1, progress);
    else
      Result = E_FAIL;
  } catch (...) {
    Result = E_FAIL;
  }
  ReleaseStreams();
}

void CCoderThread::ReleaseStreams() {
  for (UInt32 i = 0; i < Inputs.Size(); i++)
    Inputs[i].Release();
  for (UInt32 i = 0; i < Outputs.Size(); i++)
    Outputs[i].Release();
}
