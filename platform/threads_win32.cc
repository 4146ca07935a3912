/*
 * Win32 versions: threads start through _beginthreadex with a heap block that RunThread copies and
 * frees, and the function's return value becomes the thread's exit code; events and critical
 * sections wrap the system objects directly.
 */
#ifdef _WIN32
#include <process.h>

#include "platform/threads.h"

namespace {

struct ThreadStart {
  ThreadFunction function;
  void *param;
};

unsigned __stdcall RunThread(void *arg) {
  ThreadStart start = *static_cast<ThreadStart *>(arg);
  delete static_cast<ThreadStart *>(arg);
  return start.function(start.param);
}

}  // namespace

HRESULT LastSystemErrorResult() { return HResultFromSystemError(GetLastError()); }

CThread::~CThread() { Wait(); }

HRESULT CThread::Create(ThreadFunction function, void *param) {
  if (_created)
    return E_FAIL;
  auto *start = new ThreadStart{function, param};
  // _beginthreadex rather than CreateThread: the C runtime then sets up its
  // per-thread state for the new thread.
  const uintptr_t handle = _beginthreadex(nullptr, 0, RunThread, start, 0, nullptr);
  // _beginthreadex returns 0 on failure; the block is freed here because no thread was started to
  // free it.
  if (handle == 0) {
    delete start;
    return HResultFromSystemError(GetLastError());
  }
  _handle = reinterpret_cast<HANDLE>(handle);
  _created = true;
  return S_OK;
}

HRESULT CThread::Wait() {
  if (!_created)
    return S_OK;
  HRESULT result = S_OK;
  // A failed wait still closes the handle and clears the state, so the object can be created
  // again; the error is returned.
  if (WaitForSingleObject(_handle, INFINITE) == WAIT_FAILED)
    result = LastSystemErrorResult();
  CloseHandle(_handle);
  _handle = nullptr;
  _created = false;
  return result;
}

CEvent::~CEvent() {
  if (_handle)
    CloseHandle(_handle);
}

HRESULT CEvent::Create(bool manualReset, bool initiallySet) {
  // Create on an existing event closes the old handle first, so re-creating gives a new event with
  // the given mode and state instead of changing the old one.
  if (_handle) {
    CloseHandle(_handle);
    _handle = nullptr;
    _created = false;
  }
  _handle = CreateEventW(nullptr, manualReset ? TRUE : FALSE, initiallySet ? TRUE : FALSE, nullptr);
  if (!_handle)
    return LastSystemErrorResult();
  _created = true;
  return S_OK;
}

HRESULT CEvent::Set() { return SetEvent(_handle) ? S_OK : LastSystemErrorResult(); }
HRESULT CEvent::Reset() { return ResetEvent(_handle) ? S_OK : LastSystemErrorResult(); }
HRESULT CEvent::Wait() {
  // Any outcome other than WAIT_OBJECT_0 counts as failure and reports the thread's last error.
  return WaitForSingleObject(_handle, INFINITE) == WAIT_OBJECT_0 ? S_OK : LastSystemErrorResult();
}

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&_section); }
CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&_section); }
void CCriticalSection::Enter() { EnterCriticalSection(&_section); }
void CCriticalSection::Leave() { LeaveCriticalSection(&_section); }
#endif
