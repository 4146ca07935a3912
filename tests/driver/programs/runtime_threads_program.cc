// Exceptions on several threads at once with the stub's own thread calls
// for the C++ runtime (driver/stub/runtime_threads.cc) linked in place of
// the POSIX thread library: each thread throws, catches, rethrows and nests
// exceptions while the others do the same, so the per-thread exception
// state and the runtime's locks are used concurrently. Exit code 0: every
// thread saw exactly its own exceptions.
#include <windows.h>

#include <cstdio>
#include <exception>

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 3000;

struct CThreadError {
  int Thread;
  int Round;
};

int RunRound(int thread, int round) {
  try {
    try {
      throw CThreadError{thread, round};
    } catch (const CThreadError &inner) {
      // A second exception while the first is being handled: the thread's
      // own exception stack holds both.
      try {
        throw inner.Round + 1;
      } catch (int value) {
        if (value != round + 1 || std::uncaught_exceptions() != 0)
          return 1;
      }
      throw;  // the first one again
    }
  } catch (const CThreadError &outer) {
    return outer.Thread == thread && outer.Round == round ? 0 : 1;
  }
}

DWORD WINAPI ThreadMain(void *param) {
  const int thread = static_cast<int>(reinterpret_cast<INT_PTR>(param));
  int failures = 0;
  for (int round = 0; round < kRounds; round++)
    failures += RunRound(thread, round);
  return static_cast<DWORD>(failures);
}

}  // namespace

int wmain() {
  HANDLE threads[kThreads];
  for (int i = 0; i < kThreads; i++) {
    threads[i] = CreateThread(nullptr, 0, ThreadMain, reinterpret_cast<void *>(static_cast<INT_PTR>(i)), 0, nullptr);
    if (!threads[i])
      return 2;
  }
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  DWORD failures = 0;
  for (HANDLE thread : threads) {
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    failures += code;
    CloseHandle(thread);
  }
  failures += static_cast<DWORD>(RunRound(kThreads, 0));  // and on the main thread
  std::printf("%lu failures\n", static_cast<unsigned long>(failures));
  return failures == 0 ? 0 : 1;
}
