// Threads, events and critical sections: the real Win32 objects on Windows,
// a compact pthread version elsewhere. Every object owns its handle and
// closes it on destruction; Create returns S_OK or the system's error.
#pragma once

#include "platform/types.h"

#ifndef _WIN32
#include <pthread.h>

struct CEventWaitLink;
#endif

using ThreadFunction = UInt32 (*)(void *param);

class CThread {
 public:
  CThread() = default;
  CThread(const CThread &) = delete;
  CThread &operator=(const CThread &) = delete;
  ~CThread();

  HRESULT Create(ThreadFunction function, void *param);
  bool IsCreated() const { return _created; }
  // Waits for the thread to end and releases it; harmless when not created.
  HRESULT Wait();

 private:
  bool _created = false;
#ifdef _WIN32
  HANDLE _handle = nullptr;
#else
  pthread_t _thread{};
#endif
};

// Event with manual or automatic reset. Wait blocks until the event is set;
// an auto-reset event is cleared again by the wait that it releases.
class CEvent {
 public:
  CEvent() = default;
  CEvent(const CEvent &) = delete;
  CEvent &operator=(const CEvent &) = delete;
  ~CEvent();

  HRESULT Create(bool manualReset, bool initiallySet = false);
  bool IsCreated() const { return _created; }
  HRESULT Set();
  HRESULT Reset();
  HRESULT Wait();

#ifdef _WIN32
  HANDLE Handle() const { return _handle; }
#endif

 private:
  bool _created = false;
#ifdef _WIN32
  HANDLE _handle = nullptr;
#else
  friend HRESULT WaitForAnyEvent(CEvent *const *events, UInt32 count, UInt32 *index);
  bool _manualReset = false;
  bool _signalled = false;
  pthread_mutex_t _mutex{};
  pthread_cond_t _cond{};
  // Threads blocked in WaitForAnyEvent on this event; Set wakes them too.
  CEventWaitLink *_waitLinks = nullptr;
#endif
};

class CAutoResetEvent : public CEvent {
 public:
  HRESULT Create(bool initiallySet = false) { return CEvent::Create(false, initiallySet); }
};

class CManualResetEvent : public CEvent {
 public:
  HRESULT Create(bool initiallySet = false) { return CEvent::Create(true, initiallySet); }
};

class CCriticalSection {
 public:
  CCriticalSection();
  CCriticalSection(const CCriticalSection &) = delete;
  CCriticalSection &operator=(const CCriticalSection &) = delete;
  ~CCriticalSection();
  void Enter();
  void Leave();

 private:
#ifdef _WIN32
  CRITICAL_SECTION _section;
#else
  pthread_mutex_t _mutex;
#endif
};

class CCriticalSectionLock {
 public:
  explicit CCriticalSectionLock(CCriticalSection &section) : _section(section) { _section.Enter(); }
  ~CCriticalSectionLock() { _section.Leave(); }
  CCriticalSectionLock(const CCriticalSectionLock &) = delete;
  CCriticalSectionLock &operator=(const CCriticalSectionLock &) = delete;

 private:
  CCriticalSection &_section;
};
