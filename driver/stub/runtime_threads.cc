// The C++ runtime's exception support asks for eight POSIX thread calls: a
// lock around its emergency exception pool, and per-thread storage (with a
// one-time set-up) for the exceptions each thread is handling. Taking them
// from the POSIX thread library links all of it - thread, condition, rwlock
// and spinlock code, about 25 KB that the stub never runs, since its own
// threads are the system's. These are the same eight calls on the system's
// primitives. A call the runtime might make beyond these would pull the
// library in again and clash with these at link time, not at run time.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

// The values the POSIX thread headers use for statically initialised
// mutexes: normal, recursive, error-checking.
constexpr intptr_t kStaticMutex = -1;
constexpr intptr_t kStaticRecursiveMutex = -2;
constexpr intptr_t kStaticCheckingMutex = -3;

// A mutex is the pointer-sized word itself, used as a slim lock (whose free
// state is 0). The runtime's mutexes are never taken recursively.
PSRWLOCK AsLock(intptr_t *mutex) {
  const intptr_t seen = reinterpret_cast<intptr_t>(InterlockedCompareExchangePointer(
      reinterpret_cast<PVOID volatile *>(mutex), nullptr, reinterpret_cast<PVOID>(kStaticMutex)));
  if (seen == kStaticRecursiveMutex || seen == kStaticCheckingMutex)
    std::abort();  // kinds the runtime's exception support does not use
  return reinterpret_cast<PSRWLOCK>(mutex);
}

}  // namespace

extern "C" {

int pthread_mutex_init(intptr_t *mutex, const unsigned * /*attributes*/) {
  *mutex = 0;
  return 0;
}

int pthread_mutex_destroy(intptr_t * /*mutex*/) { return 0; }

int pthread_mutex_lock(intptr_t *mutex) {
  AcquireSRWLockExclusive(AsLock(mutex));
  return 0;
}

int pthread_mutex_unlock(intptr_t *mutex) {
  ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(mutex));
  return 0;
}

// 0: not run, 1: running, 2: done.
int pthread_once(long *once, void (*routine)(void)) {
  if (InterlockedCompareExchange(once, 1, 0) == 0) {
    routine();
    InterlockedExchange(once, 2);
    return 0;
  }
  while (InterlockedCompareExchange(once, 2, 2) != 2)
    SwitchToThread();
  return 0;
}

// Fiber-local storage is the system's thread storage with a destructor:
// the system calls it at thread exit for slots holding a value, as POSIX
// calls key destructors.
int pthread_key_create(unsigned *key, void (*destructor)(void *)) {
  const DWORD index = FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(destructor));
  if (index == FLS_OUT_OF_INDEXES)
    return EAGAIN;
  *key = index;
  return 0;
}

void *pthread_getspecific(unsigned key) { return FlsGetValue(key); }

int pthread_setspecific(unsigned key, const void *value) {
  return FlsSetValue(key, const_cast<void *>(value)) ? 0 : ENOMEM;
}

}  // extern "C"
