// The thread services the multi-threaded LZMA2 decoder needs: a lock, an
// auto-reset event and a joinable thread. (Temporary portable version until
// the platform layer provides them.)
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace NCompress {

class CLock {
 public:
  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class CLockHolder {
 public:
  explicit CLockHolder(CLock &lock) : lock_(lock) { lock_.Enter(); }
  ~CLockHolder() { lock_.Leave(); }
  CLockHolder(const CLockHolder &) = delete;
  CLockHolder &operator=(const CLockHolder &) = delete;

 private:
  CLock &lock_;
};

class CAutoEvent {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    signaled_ = true;
    cond_.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [this] { return signaled_; });
    signaled_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  bool signaled_ = false;
};

class CJoinableThread {
 public:
  // Returns false when the thread cannot be started.
  bool Start(void (*func)(void *), void *arg) {
    try {
      thread_ = std::thread(func, arg);
    } catch (...) {
      return false;
    }
    return true;
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  ~CJoinableThread() { Join(); }

 private:
  std::thread thread_;
};

}  // namespace NCompress
