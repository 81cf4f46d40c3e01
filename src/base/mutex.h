#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

// A mutex and its locks that Clang's thread-safety analysis understands: fields marked GUARDED_BY(mu_)
// may only be touched with mu_ held, functions marked REQUIRES(mu_) only be called with it held, and
// EXCLUDES(mu_) only without; the compiler (-Wthread-safety) checks every use. Other compilers see
// plain std::mutex locks.
#if defined(__clang__)
#define ZORV_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZORV_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) ZORV_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY ZORV_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) ZORV_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) ZORV_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) ZORV_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) ZORV_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) ZORV_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) ZORV_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZORV_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ACQUIRED_AFTER(...) ZORV_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define RETURN_CAPABILITY(x) ZORV_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS ZORV_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace base {

// std::mutex, as a capability. lock and unlock keep the standard's names, so std::condition_variable_any
// and the standard's lock types take it too.
class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mu_.lock(); }
  // Takes the mutex only when that needs no waiting; true when it did.
  bool try_lock() TRY_ACQUIRE(true) { return mu_.try_lock(); }
  void unlock() RELEASE() { mu_.unlock(); }

 private:
  std::mutex mu_;
};

// Holds a mutex from its construction to the end of its scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  // Takes over a mutex already held, as after a successful try_lock.
  MutexLock(Mutex& mu, std::adopt_lock_t) REQUIRES(mu) : mu_(mu) {}
  ~MutexLock() RELEASE() { mu_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mu_;
};

// Holds a mutex from its construction to the end of its scope, but may let it go and take it again in
// between: for waits on a condition variable, and for work done without the lock in the middle of a
// locked section.
class SCOPED_CAPABILITY UniqueMutexLock {
 public:
  explicit UniqueMutexLock(Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  ~UniqueMutexLock() RELEASE() {
    if (held_) mu_.unlock();
  }
  UniqueMutexLock(const UniqueMutexLock&) = delete;
  UniqueMutexLock& operator=(const UniqueMutexLock&) = delete;

  void Unlock() RELEASE() {
    mu_.unlock();
    held_ = false;
  }
  void Lock() ACQUIRE() {
    mu_.lock();
    held_ = true;
  }
  // Lets the mutex go until cv is notified (or wakes without cause), then takes it again: callers wait in
  // a loop on their condition.
  void Wait(std::condition_variable_any& cv) { cv.wait(mu_); }
  // Lets the mutex go until done() holds or stop is asked for; the last done().
  template <class Predicate>
  bool WaitUnlessStopped(std::condition_variable_any& cv, std::stop_token stop, Predicate done) {
    return cv.wait(mu_, std::move(stop), std::move(done));
  }
  // The same, waiting at most until the time point; false when it passed.
  template <class Clock, class Duration>
  bool WaitUntil(std::condition_variable_any& cv, const std::chrono::time_point<Clock, Duration>& deadline) {
    return cv.wait_until(mu_, deadline) == std::cv_status::no_timeout;
  }

 private:
  Mutex& mu_;
  bool held_ = true;
};

}  // namespace base
