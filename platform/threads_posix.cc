/*
 * pthread versions of threads, events and critical sections. A thread's function and parameter
 * travel on the heap to RunThread; an event is a flag guarded by its mutex, with a condition
 * variable for Wait and a list of WaitForAnyEvent waiters that Set wakes as well.
 */
#ifndef _WIN32
#include <cerrno>
#include <new>

#include "platform/threads.h"
#include "platform/event_wait_link_posix.h"

namespace {

struct ThreadStart {
  ThreadFunction function;
  void *param;
};

void *RunThread(void *arg) {
  // Copied out and freed before the call, so the block is released even while the function runs
  // for the thread's whole life; its return value is dropped.
  ThreadStart start = *static_cast<ThreadStart *>(arg);
  delete static_cast<ThreadStart *>(arg);
  start.function(start.param);
  return nullptr;
}

}  // namespace

HRESULT LastSystemErrorResult() { return HResultFromSystemError((UInt32)errno); }

CThread::~CThread() { Wait(); }

HRESULT CThread::Create(ThreadFunction function, void *param) {
  if (_created)
    return E_FAIL;
  auto *start = new (std::nothrow) ThreadStart{function, param};
  if (!start)
    return E_OUTOFMEMORY;
  // pthread_create returns its error instead of setting errno, so that value is converted
  // directly.
  const int error = pthread_create(&_thread, nullptr, RunThread, start);
  if (error != 0) {
    delete start;
    return HResultFromSystemError((UInt32)error);
  }
  _created = true;
  return S_OK;
}

HRESULT CThread::Wait() {
  if (!_created)
    return S_OK;
  const int error = pthread_join(_thread, nullptr);
  // Marked not created even when the join fails, so the destructor's Wait does not join again.
  _created = false;
  return error == 0 ? S_OK : HResultFromSystemError((UInt32)error);
}

CEvent::~CEvent() {
  if (_created) {
    pthread_cond_destroy(&_cond);
    pthread_mutex_destroy(&_mutex);
  }
}

HRESULT CEvent::Create(bool manualReset, bool initiallySet) {
  // A second Create keeps the existing mutex and condition variable and only resets the mode and
  // the flag.
  if (!_created) {
    int error = pthread_mutex_init(&_mutex, nullptr);
    if (error != 0)
      return HResultFromSystemError((UInt32)error);
    error = pthread_cond_init(&_cond, nullptr);
    if (error != 0) {
      pthread_mutex_destroy(&_mutex);
      return HResultFromSystemError((UInt32)error);
    }
    _created = true;
  }
  _manualReset = manualReset;
  _signalled = initiallySet;
  return S_OK;
}

HRESULT CEvent::Set() {
  pthread_mutex_lock(&_mutex);
  _signalled = true;
  // A manual-reset event releases every Wait; an auto-reset one wakes a single Wait, which clears
  // the flag.
  if (_manualReset)
    pthread_cond_broadcast(&_cond);
  else
    pthread_cond_signal(&_cond);
  WakeLinkedWaiters(_waitLinks);
  pthread_mutex_unlock(&_mutex);
  return S_OK;
}

HRESULT CEvent::Reset() {
  pthread_mutex_lock(&_mutex);
  _signalled = false;
  pthread_mutex_unlock(&_mutex);
  return S_OK;
}

HRESULT CEvent::Wait() {
  pthread_mutex_lock(&_mutex);
  while (!_signalled)
    pthread_cond_wait(&_cond, &_mutex);
  if (!_manualReset)
    _signalled = false;
  pthread_mutex_unlock(&_mutex);
  return S_OK;
}

CCriticalSection::CCriticalSection() { pthread_mutex_init(&_mutex, nullptr); }
CCriticalSection::~CCriticalSection() { pthread_mutex_destroy(&_mutex); }
void CCriticalSection::Enter() { pthread_mutex_lock(&_mutex); }
void CCriticalSection::Leave() { pthread_mutex_unlock(&_mutex); }
#endif
