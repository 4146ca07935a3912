// Values that the extraction worker and the progress window share. Every
// read or write is one short hold of the lock, and no other lock is ever
// taken while it is held.
#pragma once

#include "platform/threads.h"

struct CProgressState {
  CCriticalSection Lock;
  bool Stop = false;
  bool Pause = false;
  UInt64 Total = 1;
  UInt64 Completed = 0;

  void SetTotal(UInt64 total) {
    CCriticalSectionLock hold(Lock);
    Total = total;
    Completed = 0;
  }
  void SetCompleted(UInt64 completed) {
    CCriticalSectionLock hold(Lock);
    Completed = completed;
  }
  void RequestStop() {
    CCriticalSectionLock hold(Lock);
    Stop = true;
  }
  bool IsStopRequested() {
    CCriticalSectionLock hold(Lock);
    return Stop;
  }
  // E_ABORT once a stop was asked for; waits in 100 ms steps while paused
  // (the Cancel confirmation is open).
  HRESULT CheckStop();
};
